#pragma once
// A real (hidden) window on the test's thread that records the messages that
// workers post or send to it, with their arrival times; the test pumps its
// messages while it waits for them.
#include <windows.h>
#include <functional>
#include <vector>

struct ReceivedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD tick; // GetTickCount at arrival
    bool sent;  // came by SendMessage (InSendMessage)
};

class CResultWindow
{
public:
    // Records messages from first to last (inclusive); others go to the
    // default procedure.
    CResultWindow(UINT first, UINT last);
    ~CResultWindow();
    CResultWindow(const CResultWindow&) = delete;
    CResultWindow& operator=(const CResultWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    // Pumps this thread's messages until count recorded messages of that
    // kind (0: any kind) arrived or milliseconds passed; true when they did.
    bool WaitFor(UINT message, size_t count, DWORD milliseconds);
    // Pumps messages for the time given.
    void Pump(DWORD milliseconds);
    const std::vector<ReceivedMessage>& Messages() const { return m_messages; }
    std::vector<ReceivedMessage> Of(UINT message) const;
    void Clear() { m_messages.clear(); }
    // Runs on every recorded message (on this thread), after it was recorded.
    std::function<void(const ReceivedMessage&)> onMessage;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    size_t CountOf(UINT message) const;

    HWND m_hWnd = nullptr;
    UINT m_first;
    UINT m_last;
    std::vector<ReceivedMessage> m_messages;
};
