#pragma once
// The simulated printer's scenario: a small line-based text (see README.md)
// that a test or demo writes and the stand-in communication library re-reads
// on every call. This class only parses and answers look-ups; it keeps no
// state between calls.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// One status reply of a channel's queue.
struct QbSimStatus
{
    enum EKind
    {
        Bytes,
        Busy,
        None,
        Error
    };
    EKind kind = Bytes;
    std::string bytes; // Bytes: the reply as the printer sends it
    int code = 0;      // Error: the result QBGetStatus gives
};

// One channel list entry, as the library hands it out (8 bytes).
struct QbSimChannel
{
    DWORD id = 0;
    WORD mode = 0;
    WORD reserved = 0;
};

// Reply to a sent command: the first rule whose channel fits, whose pattern
// occurs in the sent bytes and whose uses are not spent answers.
struct QbSimReplyRule
{
    bool anyChannel = true;
    DWORD channel = 0;
    std::string pattern;
    bool timeout = false; // the printer stays silent: QBReceive gives -10
    std::string reply;    // raw bytes, or the GetResponse's value for snmp
    DWORD after = 0;      // the reply comes this many milliseconds after the send
    bool snmp = false;    // answer a GetRequest with a GetResponse (nothing else)
    int errorStatus = 0;  // snmp: the response's error status and index
    int errorIndex = 0;
    int bindings = 1; // snmp: copies of the variable binding
    int times = 0;    // 0 always, else only the first n matching sends
    int line = 0;     // 1-based line number, the key of its use count
};

// A "return", "raise" or "delay" line for one function (and stage).
struct QbSimAction
{
    enum EKind
    {
        Return,
        Raise,
        Delay
    };
    EKind kind = Return;
    std::string function;
    int stage = 0;        // 0 every call; 1 without buffer, 2 with buffer
    int code = 0;         // Return: the result
    bool hasSize = false; // Return: size written back
    int size = 0;
    bool access = false; // Raise: access violation instead of RaiseException
    DWORD exceptionCode = 0;
    bool noncontinuable = false;
    DWORD milliseconds = 0; // Delay
    bool cut = false;       // Delay: ends early once the scenario's text is another
    int times = 0;          // 0 always, else only the first n matching calls
    int line = 0;           // 1-based line number, the key of its use count
};

class CQbSimScenario
{
public:
    // Replaces the contents with the parsed text; false on the first bad line,
    // with the reason in Error().
    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

    // The thirteen exported names; true when the name is one of them.
    static bool IsFunction(const std::string& name);
    // True for the functions that answer in two calls (size, then data).
    static bool HasStages(const std::string& name);

    bool HasDeviceId() const { return m_hasDeviceId; }
    const std::string& DeviceId() const { return m_deviceId; }
    // Empty when any name of that kind (1 printer, 0 port) is accepted.
    const std::string& RequiredName(int kind) const { return kind == 1 ? m_printer : m_port; }
    const std::vector<QbSimChannel>& Channels() const { return m_channels; }
    const QbSimChannel* FindChannel(DWORD id) const;
    // The status queue of a channel (empty: no status yet).
    std::vector<QbSimStatus> StatusQueue(DWORD channel) const;
    // The first rule for this channel whose pattern occurs in the bytes; null
    // when none (use counts not considered).
    const QbSimReplyRule* FindReply(DWORD channel, const std::string& sent) const;
    // Every rule for this channel whose pattern occurs in the bytes, in file order.
    std::vector<const QbSimReplyRule*> FindReplies(DWORD channel, const std::string& sent) const;
    // Actions of one kind for a call of the function at a stage, in file order.
    std::vector<const QbSimAction*> Actions(QbSimAction::EKind kind, const std::string& function, int stage) const;

    // Splits a line into tokens; quoted strings stay one token with their
    // quotes, "#" outside quotes ends the line. False for an open quote.
    static bool Tokenize(const std::string& line, std::vector<std::string>& tokens, std::string& error);
    // Calls parse with the tokens of every line that has any; stops at the
    // first line that cannot be split or parsed, with "line N: reason".
    typedef std::function<bool(const std::vector<std::string>& tokens, int line, std::string& reason)> LineParser;
    static bool ForEachLine(const std::string& text, const LineParser& parse, std::string& error);
    // Bytes from tokens: quoted strings with \r \n \t \0 \\ \" \xHH escapes,
    // and hexadecimal digit groups of even length. Exposed for the tests.
    static bool ParseBytes(const std::vector<std::string>& tokens, size_t first, size_t last, std::string& bytes,
                           std::string& error);
    // A 32-bit number, decimal or 0x-hexadecimal, optionally negative, the
    // whole token (up to 0xFFFFFFFF, kept as its bits). For other stand-ins.
    static bool ParseInteger(const std::string& token, int& value);

private:
    bool ParseLine(const std::vector<std::string>& tokens, int line);

    bool m_hasDeviceId = false;
    std::string m_deviceId;
    std::string m_printer;
    std::string m_port;
    std::vector<QbSimChannel> m_channels;
    std::vector<std::pair<DWORD, QbSimStatus>> m_status;
    std::vector<QbSimReplyRule> m_replies;
    std::vector<QbSimAction> m_actions;
    std::string m_error;
};
