/*
 * Parses the scenario text into a device id, accepted names, a channel list, per-channel status
 * queues, reply rules and per-function actions, and answers look-ups over them. Parse resets the
 * object, ForEachLine splits the text at newlines, Tokenize cuts each line into tokens, and
 * ParseLine dispatches on the first token, using ParseBytes and the number helpers for the
 * arguments. Each parser signals failure with a false return and an error string, and Parse
 * prefixes the line number and stops at the first bad line. The look-ups keep file order and never
 * consult the times fields.
 */
#include "QbSimScenario.h"
#include <cerrno>
#include <cstdlib>

namespace {

// The exported names that IsFunction accepts; a directive that names any other function is
// rejected by ParseFunction.
const char* const g_functions[] = {
    "QBInitialize",   "QBRelease",   "QBGetDeviceID", "QBGetAvailableChannel", "QBOpenChannel",
    "QBCloseChannel", "QBSetOption", "QBGetOption",   "QBReceiveCancel",       "QBGetStatus",
    "QBReceive",      "QBSend",      "QBGetEnvInfo",
};

// Value of one hexadecimal digit in either case, or -1, which every caller treats as a parse
// error.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decimal or 0x-hexadecimal, optionally negative, the whole token.
bool ParseNumber(const std::string& token, long long& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    // errno is cleared so that ERANGE from an out-of-range token is not confused with an earlier
    // value. Base 0 makes strtoll read a 0x prefix as hexadecimal and a leading 0 as octal, so 010
    // gives 8. The end pointer must reach the terminator, so 12ms is rejected.
    errno = 0;
    value = std::strtoll(token.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

// Accepts -2147483648 up to 0xFFFFFFFF and keeps the low 32 bits. So 4294967295 and 0xFFFFFFFF
// both become -1, and 0x80000000 becomes -2147483648.
bool ParseInt(const std::string& token, int& value)
{
    long long v = 0;
    if (!ParseNumber(token, v) || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return false;
    value = static_cast<int>(static_cast<unsigned int>(v));
    return true;
}

// Negatives are rejected before the unsigned comparison. The callers pass a max of 0xFFFF for
// modes, 600000 for delays, and 0xFFFFFFFF for channel ids and exception codes.
bool ParseUnsigned(const std::string& token, unsigned long long max, unsigned long long& value)
{
    long long v = 0;
    if (!ParseNumber(token, v) || v < 0 || static_cast<unsigned long long>(v) > max)
        return false;
    value = static_cast<unsigned long long>(v);
    return true;
}

// "QBGetStatus(2nd)" -> name and stage 2.
bool ParseFunction(const std::string& token, std::string& name, int& stage, std::string& error)
{
    // Without a parenthesis the whole token is the name, and stage 0 makes the action apply to
    // every call. The suffix must be exactly (1st) or (2nd), and only the four functions HasStages
    // names may carry one; QBSend(1st) fails with "QBSend has no stages".
    name = token;
    stage = 0;
    const size_t paren = token.find('(');
    if (paren != std::string::npos) {
        const std::string suffix = token.substr(paren);
        name = token.substr(0, paren);
        if (suffix == "(1st)")
            stage = 1;
        else if (suffix == "(2nd)")
            stage = 2;
        else {
            error = "stage must be (1st) or (2nd): " + token;
            return false;
        }
        if (!CQbSimScenario::HasStages(name)) {
            error = name + " has no stages";
            return false;
        }
    }
    if (!CQbSimScenario::IsFunction(name)) {
        error = "unknown function: " + name;
        return false;
    }
    return true;
}

// "key=value" options after the fixed arguments of an action line.
bool ParseOption(const std::string& token, const char* key, int& value, bool& found)
{
    // Returns true as soon as the token starts with key=, even when the value is bad, and found
    // then says whether it parsed. A bad value therefore stops the search for an option instead of
    // falling through to the next candidate. value is left untouched when the parse fails.
    const std::string prefix = std::string(key) + "=";
    if (token.compare(0, prefix.size(), prefix) != 0)
        return false;
    found = ParseInt(token.substr(prefix.size()), value);
    return true;
}

} // namespace

// Whitespace separates tokens and is dropped. Inside a quoted token a backslash skips the next
// character, so \" does not close the string, and the token keeps its quotes and escapes for
// ParseBytes. An unquoted token also ends at #, which then ends the line, so 0d0a#x yields only
// 0d0a.
bool CQbSimScenario::Tokenize(const std::string& line, std::vector<std::string>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t j = i + 1;
            // j can step past the end when a backslash is the last character; the check below then
            // reports the string as unterminated.
            while (j < line.size() && line[j] != '"')
                j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size()) {
                error = "unterminated string";
                return false;
            }
            tokens.push_back(line.substr(i, j + 1 - i));
            i = j + 1;
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '#')
                ++j;
            tokens.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

// Linear, case-sensitive comparison against the thirteen names.
bool CQbSimScenario::IsFunction(const std::string& name)
{
    for (const char* f : g_functions)
        if (name == f)
            return true;
    return false;
}

bool CQbSimScenario::HasStages(const std::string& name)
{
    return name == "QBGetDeviceID" || name == "QBGetAvailableChannel" || name == "QBGetStatus" || name == "QBReceive";
}

// Tokens first to last-1 are appended in order, so "AB" 0d0a yields A, B, CR, LF. A token counts
// as quoted only when it starts with a quote and has at least two characters, and its last
// character is skipped as the closing quote.
bool CQbSimScenario::ParseBytes(const std::vector<std::string>& tokens, size_t first, size_t last, std::string& bytes,
                                std::string& error)
{
    bytes.clear();
    for (size_t t = first; t < last; ++t) {
        const std::string& tok = tokens[t];
        if (tok.size() >= 2 && tok.front() == '"') {
            for (size_t i = 1; i + 1 < tok.size(); ++i) {
                char c = tok[i];
                if (c != '\\') {
                    bytes += c;
                    continue;
                }
                // The backslash is the last character before the closing quote, so no escape
                // letter follows it.
                if (i + 2 >= tok.size()) {
                    error = "escape at end of string";
                    return false;
                }
                c = tok[++i];
                switch (c) {
                case 'r':
                    bytes += '\r';
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case '0':
                    bytes += '\0';
                    break;
                case '\\':
                    bytes += '\\';
                    break;
                case '"':
                    bytes += '"';
                    break;
                case 'x': {
                    // Digits beyond the token read as -1, and so does the closing quote, so \x4
                    // directly before the quote fails. For example, \x1b appends 27 and i then
                    // skips both digits.
                    const int hi = i + 1 < tok.size() ? HexDigit(tok[i + 1]) : -1;
                    const int lo = i + 2 < tok.size() ? HexDigit(tok[i + 2]) : -1;
                    if (hi < 0 || lo < 0) {
                        error = "\\x needs two hexadecimal digits";
                        return false;
                    }
                    bytes += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    error = std::string("unknown escape \\") + c;
                    return false;
                }
            }
        } else {
            // An unquoted token is raw hexadecimal with two digits per byte: 1b40 gives 0x1B then
            // 0x40, and 1b4 is rejected.
            if (tok.size() % 2 != 0) {
                error = "odd number of hexadecimal digits: " + tok;
                return false;
            }
            for (size_t i = 0; i < tok.size(); i += 2) {
                const int hi = HexDigit(tok[i]);
                const int lo = HexDigit(tok[i + 1]);
                if (hi < 0 || lo < 0) {
                    error = "not hexadecimal: " + tok;
                    return false;
                }
                bytes += static_cast<char>(hi * 16 + lo);
            }
        }
    }
    return true;
}

// Each newline-separated piece is a line, including any text after the last newline. A trailing
// newline, or empty text, yields one empty line, which is skipped because it has no tokens. lineNo
// is 1-based and also counts blank and comment-only lines, so it matches the line numbers stored
// in rules and actions.
bool CQbSimScenario::ForEachLine(const std::string& text, const LineParser& parse, std::string& error)
{
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        ++lineNo;
        std::vector<std::string> tokens;
        std::string reason;
        if (!Tokenize(text.substr(pos, end - pos), tokens, reason) ||
            (!tokens.empty() && !parse(tokens, lineNo, reason))) {
            error = "line " + std::to_string(lineNo) + ": " + reason;
            return false;
        }
        pos = end + 1;
    }
    return true;
}

// Assigning a default object first drops everything from an earlier parse. A failed parse keeps
// the lines before the bad one.
bool CQbSimScenario::Parse(const std::string& text)
{
    *this = CQbSimScenario();
    std::string error;
    const bool parsed = ForEachLine(
        text,
        [this](const std::vector<std::string>& tokens, int line, std::string& reason) {
            // ParseLine reports its reason through m_error, which is copied out so ForEachLine can
            // prefix it. m_error is then replaced by the prefixed text, or by the empty string on
            // success.
            const bool ok = ParseLine(tokens, line);
            reason = m_error;
            return ok;
        },
        error);
    m_error = error;
    return parsed;
}

bool CQbSimScenario::ParseLine(const std::vector<std::string>& tokens, int line)
{
    // tokens is never empty here because ForEachLine skips lines without tokens.
    const std::string& word = tokens[0];
    const size_t n = tokens.size();
    unsigned long long u = 0;

    // A deviceid line with no bytes still marks the id as present, with an empty value. A later
    // deviceid, printer or port line replaces the earlier value because ParseBytes clears its
    // output.
    if (word == "deviceid") {
        m_hasDeviceId = true;
        return ParseBytes(tokens, 1, n, m_deviceId, m_error);
    }
    if (word == "printer" || word == "port") {
        std::string& name = word == "printer" ? m_printer : m_port;
        if (!ParseBytes(tokens, 1, n, name, m_error))
            return false;
        if (name.empty()) {
            m_error = word + " needs a name";
            return false;
        }
        return true;
    }
    if (word == "channel") {
        // For example, channel 0x10 2 yields id 16, mode 2, reserved 0. Duplicate ids are kept,
        // and FindChannel returns the first.
        if (n < 3 || n > 4) {
            m_error = "channel <id> <mode> [<reserved>]";
            return false;
        }
        QbSimChannel c;
        if (!ParseUnsigned(tokens[1], 0xFFFFFFFFull, u)) {
            m_error = "bad channel id: " + tokens[1];
            return false;
        }
        c.id = static_cast<DWORD>(u);
        if (!ParseUnsigned(tokens[2], 0xFFFF, u)) {
            m_error = "bad mode: " + tokens[2];
            return false;
        }
        c.mode = static_cast<WORD>(u);
        if (n == 4) {
            if (!ParseUnsigned(tokens[3], 0xFFFF, u)) {
                m_error = "bad reserved word: " + tokens[3];
                return false;
            }
            c.reserved = static_cast<WORD>(u);
        }
        m_channels.push_back(c);
        return true;
    }
    if (word == "status") {
        if (n < 3 || !ParseUnsigned(tokens[1], 0xFFFFFFFFull, u)) {
            m_error = "status <channel id> <reply bytes>|busy|none|error <code>";
            return false;
        }
        QbSimStatus s;
        // busy and none must stand alone, so busy 01 falls through to ParseBytes and fails on the
        // u. error takes exactly one negative code, as in error -5.
        if (tokens[2] == "busy" && n == 3) {
            s.kind = QbSimStatus::Busy;
        } else if (tokens[2] == "none" && n == 3) {
            s.kind = QbSimStatus::None;
        } else if (tokens[2] == "error") {
            s.kind = QbSimStatus::Error;
            if (n != 4 || !ParseInt(tokens[3], s.code) || s.code >= 0) {
                m_error = "error needs a negative code";
                return false;
            }
        } else if (!ParseBytes(tokens, 2, n, s.bytes, m_error)) {
            return false;
        } else if (s.bytes.empty()) {
            m_error = "empty status reply";
            return false;
        }
        // Entries are kept in file order together with their channel; StatusQueue later picks one
        // channel's entries in that order.
        m_status.emplace_back(static_cast<DWORD>(u), s);
        return true;
    }
    if (word == "reply") {
        size_t arrow = 0;
        // The first => at index 2 or later splits the pattern from the answer. If it sits at index
        // 2, the pattern is empty and the line fails below.
        for (size_t i = 2; i < n && !arrow; ++i)
            if (tokens[i] == "=>")
                arrow = i;
        if (n < 4 || !arrow || arrow + 1 >= n) {
            m_error = "reply <channel id>|* <sent bytes> => [after=MS] [times=N] [snmp [error=N] [index=N] "
                      "[bindings=N]] <reply bytes>|timeout";
            return false;
        }
        QbSimReplyRule r;
        r.line = line;
        // * leaves anyChannel true, so the rule matches every channel.
        if (tokens[1] != "*") {
            if (!ParseUnsigned(tokens[1], 0xFFFFFFFFull, u)) {
                m_error = "bad channel id: " + tokens[1];
                return false;
            }
            r.anyChannel = false;
            r.channel = static_cast<DWORD>(u);
        }
        if (!ParseBytes(tokens, 2, arrow, r.pattern, m_error))
            return false;
        if (r.pattern.empty()) {
            m_error = "empty pattern";
            return false;
        }
        // Options first, then timeout or the reply bytes.
        size_t next = arrow + 1;
        // Options are read up to the first token that is not one, and that token starts the
        // answer. snmp must come before error=, index= and bindings= because r.snmp is tested at
        // that point, and each such token re-checks all three fields.
        for (; next < n; ++next) {
            const std::string& t = tokens[next];
            bool found = false;
            int value = 0;
            if (t == "snmp") {
                r.snmp = true;
            } else if (ParseOption(t, "after", value, found)) {
                if (!found || value < 0 || value > 600000) {
                    m_error = "bad after: " + t;
                    return false;
                }
                r.after = static_cast<DWORD>(value);
            } else if (ParseOption(t, "times", r.times, found)) {
                if (!found || r.times <= 0) {
                    m_error = "bad times: " + t;
                    return false;
                }
            } else if (ParseOption(t, "error", r.errorStatus, found) || ParseOption(t, "index", r.errorIndex, found) ||
                       ParseOption(t, "bindings", r.bindings, found)) {
                if (!found || !r.snmp || r.errorStatus < 0 || r.errorStatus > 127 || r.errorIndex < 0 ||
                    r.errorIndex > 127 || r.bindings < 0 || r.bindings > 8) {
                    m_error = "bad snmp option (after snmp, 0 to 127, bindings 0 to 8): " + t;
                    return false;
                }
            } else {
                break;
            }
        }
        // timeout must be the last token; timeout 00 fails in ParseBytes. An snmp rule with no
        // bytes is accepted with an empty reply. For example, reply 3 "GET" => after=200 times=1
        // "OK" stores pattern GET, after 200, times 1 and reply OK.
        if (next < n && tokens[next] == "timeout" && r.snmp) {
            m_error = "snmp replies cannot time out";
            return false;
        }
        if (next < n && tokens[next] == "timeout" && next + 1 == n) {
            r.timeout = true;
        } else if (next == n && !r.snmp) {
            m_error = "reply bytes missing";
            return false;
        } else if (!ParseBytes(tokens, next, n, r.reply, m_error)) {
            return false;
        }
        m_replies.push_back(r);
        return true;
    }
    if (word == "return" || word == "raise" || word == "delay") {
        QbSimAction a;
        a.line = line;
        if (n < 3) {
            m_error = word + " <function> ...";
            return false;
        }
        if (!ParseFunction(tokens[1], a.function, a.stage, m_error))
            return false;
        // next marks the first option token; raise ... exception may move it past a code and past
        // noncontinuable.
        size_t next = 3;
        if (word == "return") {
            a.kind = QbSimAction::Return;
            if (!ParseInt(tokens[2], a.code)) {
                m_error = "bad result: " + tokens[2];
                return false;
            }
        } else if (word == "delay") {
            a.kind = QbSimAction::Delay;
            // A delay accepts 0 to 600000 milliseconds.
            if (!ParseUnsigned(tokens[2], 600000, u)) {
                m_error = "bad delay: " + tokens[2];
                return false;
            }
            a.milliseconds = static_cast<DWORD>(u);
        } else {
            a.kind = QbSimAction::Raise;
            if (tokens[2] == "access") {
                a.access = true;
                a.exceptionCode = EXCEPTION_ACCESS_VIOLATION;
            } else if (tokens[2] == "exception") {
                a.exceptionCode = 0xE0515301; // any code of error severity
                // The token after exception becomes the code only if it parses as an unsigned
                // 32-bit number. Otherwise it is left for noncontinuable or the option loop, so
                // raise QBSend exception times=2 keeps the default code.
                if (n > 3 && ParseUnsigned(tokens[3], 0xFFFFFFFFull, u)) {
                    a.exceptionCode = static_cast<DWORD>(u);
                    next = 4;
                }
                if (next < n && tokens[next] == "noncontinuable") {
                    a.noncontinuable = true;
                    ++next;
                }
            } else {
                m_error = "raise <function> access|exception [<code>] [noncontinuable]";
                return false;
            }
        }
        // size= applies only to return, cut only to delay, and times= to all three. Any other
        // token, or a bad or non-positive value, fails the line; size=abc is rejected because
        // ParseOption still claims it.
        for (size_t i = next; i < n; ++i) {
            bool ok = false;
            if (a.kind == QbSimAction::Return && ParseOption(tokens[i], "size", a.size, ok)) {
                a.hasSize = ok;
            } else if (ParseOption(tokens[i], "times", a.times, ok)) {
                ok = ok && a.times > 0;
            } else if (a.kind == QbSimAction::Delay && tokens[i] == "cut") {
                a.cut = ok = true;
            }
            if (!ok) {
                m_error = "unexpected: " + tokens[i];
                return false;
            }
        }
        m_actions.push_back(a);
        return true;
    }
    m_error = "unknown directive: " + word;
    return false;
}

// Returns the first channel with that id, in file order.
const QbSimChannel* CQbSimScenario::FindChannel(DWORD id) const
{
    for (const QbSimChannel& c : m_channels)
        if (c.id == id)
            return &c;
    return nullptr;
}

std::vector<QbSimStatus> CQbSimScenario::StatusQueue(DWORD channel) const
{
    std::vector<QbSimStatus> queue;
    for (const auto& s : m_status)
        if (s.first == channel)
            queue.push_back(s.second);
    return queue;
}

const QbSimReplyRule* CQbSimScenario::FindReply(DWORD channel, const std::string& sent) const
{
    const std::vector<const QbSimReplyRule*> found = FindReplies(channel, sent);
    return found.empty() ? nullptr : found.front();
}

// A rule fits when it is for any channel or for this one and its pattern is a substring of the
// sent bytes. The times field is not consulted, so rules whose uses are spent are returned too.
std::vector<const QbSimReplyRule*> CQbSimScenario::FindReplies(DWORD channel, const std::string& sent) const
{
    std::vector<const QbSimReplyRule*> found;
    for (const QbSimReplyRule& r : m_replies)
        if ((r.anyChannel || r.channel == channel) && sent.find(r.pattern) != std::string::npos)
            found.push_back(&r);
    return found;
}

// Stage 0 actions match every stage, while a staged action matches only its own stage. A request
// with stage 0 therefore gets only unstaged actions.
std::vector<const QbSimAction*> CQbSimScenario::Actions(QbSimAction::EKind kind, const std::string& function,
                                                        int stage) const
{
    std::vector<const QbSimAction*> found;
    for (const QbSimAction& a : m_actions)
        if (a.kind == kind && a.function == function && (a.stage == 0 || a.stage == stage))
            found.push_back(&a);
    return found;
}

// Public entry to the same range and bit rules as ParseInt.
bool CQbSimScenario::ParseInteger(const std::string& token, int& value)
{
    return ParseInt(token, value);
}
