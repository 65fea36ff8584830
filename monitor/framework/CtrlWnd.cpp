/*
 * Reads and writes a dialog control's window text. GetText grows its buffer until the whole text
 * fits. SetText first reads the shown text and skips an equal one. SetFittedText cuts the text
 * with "..." as measured in the control's font, then hands the result to SetText.
 */
#include "CtrlWnd.h"
#include "GdiScope.h"
#include <cwchar>
#include <memory>
#include <new>

namespace {

constexpr int kTextStep = 64;
const wchar_t kEllipsis[] = L"...";
constexpr size_t kEllipsisLength = 3;

} // namespace

void CCtrlWnd::GetText(CWideString& text) const
{
    text.Empty();
    if (!m_hWnd)
        return;
    // Example: a 63-character text in the first 64-character buffer gives count 63, and 63 + 1 >=
    // 64 forces a second read with 128, which returns 63 and ends the loop.
    int size = kTextStep;
    LPWSTR buffer = text.GetBuffer(size);
    int count = buffer ? GetWindowTextW(m_hWnd, buffer, size) : 0;
    // A text that filled the buffer may have been cut: read it again with more room.
    while (buffer && count + 1 >= size) {
        size += kTextStep;
        buffer = text.GetBuffer(size);
        count = buffer ? GetWindowTextW(m_hWnd, buffer, size) : 0;
    }
    // A count of 0 covers both an empty text and a failed read; either leaves text empty.
    if (!buffer || count == 0) {
        text.Empty();
        return;
    }
    text.ReleaseBuffer();
}

void CCtrlWnd::SetFittedText(LPCWSTR text) const
{
    if (!text)
        text = L"";
    const size_t length = wcslen(text);
    // Room for the text, "...", and the terminator: each cut writes "..." plus the terminator at a
    // point before the text's end, which never runs past this size.
    std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[length + kEllipsisLength + 1]);
    if (!buffer) {
        SetText(text);
        return;
    }
    WCHAR* const start = buffer.get();
    wmemcpy(start, text, length + 1);

    RECT client = {};
    if (GetClientRect(m_hWnd, &client)) {
        CScopedDC dc(m_hWnd);
        LOGFONTW font = {};
        HFONT controlFont = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        // The control's font is copied from its LOGFONT and selected, so widths are measured as
        // the control draws them.
        CGdiObject<> fontCopy(
            controlFont && GetObjectW(controlFont, sizeof(font), &font) ? CreateFontIndirectW(&font) : nullptr);
        CScopedSelect select(dc.Get(), fontCopy.Get());
        WCHAR* textEnd = start + length; // end of the text part, before any "..."
        while (*start) {
            SIZE extent = {};
            // A failed measurement may come after some cuts, so the full text is copied back
            // before it is set.
            if (!dc.Get() || !GetTextExtentPoint32W(dc.Get(), start, static_cast<int>(wcslen(start)), &extent)) {
                wmemcpy(start, text, length + 1);
                break;
            }
            // Example: for "abcd" that never fits, the steps are "abc...", "ab...", "a..." and
            // "..."; then textEnd equals start and the loop stops.
            if (extent.cx < client.right - client.left || textEnd == start)
                break;
            // Steps back one character, and "..." with its terminator is written in that
            // character's place.
            textEnd = CharPrevW(start, textEnd);
            wmemcpy(textEnd, kEllipsis, kEllipsisLength + 1);
        }
    }
    SetText(start);
}

bool CCtrlWnd::SetText(LPCWSTR text) const
{
    if (!m_hWnd)
        return false;
    if (!text)
        text = L"";
    // A failed read yields an empty shown text, so any non-empty text is then set; a null or empty
    // text on an empty control returns false.
    CWideString shown;
    GetText(shown);
    if (wcscmp(shown, text) == 0)
        return false;
    return SetWindowTextW(m_hWnd, text) != FALSE;
}
