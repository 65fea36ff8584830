/*
 * Walks the format once, copying plain characters and filling each recognised conversion with the
 * next unused argument, so arguments are taken strictly in order. A conversion that does not fit
 * copies only its percent sign and leaves the argument for the next conversion; the rest of that
 * conversion then comes through as plain text. AppendPadded applies the width and flags to each
 * filled piece before it is appended.
 */
#include "SafeFormat.h"
#include <string>

namespace {

bool IsDigit(WCHAR c)
{
    return c >= L'0' && c <= L'9';
}

// Width counts the whole piece, sign included: "-42" zero-padded to 6 gives "-00042", with the
// zeros after the sign; left alignment wins over zero and pads with spaces on the right.
void AppendPadded(std::wstring& out, const std::wstring& text, bool left, bool zero, size_t width)
{
    if (text.size() >= width) {
        out += text;
        return;
    }
    const size_t pad = width - text.size();
    if (left) {
        out += text;
        out.append(pad, L' ');
    } else if (zero && !text.empty() && text[0] == L'-') {
        out += L'-';
        out.append(pad, L'0');
        out.append(text, 1, std::wstring::npos);
    } else {
        out.append(pad, zero ? L'0' : L' ');
        out += text;
    }
}

} // namespace

bool SafeFormat(CWideString& result, LPCWSTR format, std::initializer_list<CFormatArg> args)
{
    result.Empty();
    if (!format)
        return false;
    std::wstring out;
    const CFormatArg* next = args.begin();
    bool matched = true;
    LPCWSTR p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        if (p[1] == L'%') {
            out += L'%';
            p += 2;
            continue;
        }
        // Parse one conversion: flags, width, size prefix, type.
        LPCWSTR q = p + 1;
        bool left = false;
        bool zero = false;
        for (; *q == L'-' || *q == L'0'; ++q) {
            left = left || *q == L'-';
            zero = zero || *q == L'0';
        }
        size_t width = 0;
        // Digits are read until the width reaches 1000: "%1234d" keeps width 1234, while "%12345d"
        // stops at 1234 with a digit left over and is copied literally.
        for (; IsDigit(*q) && width < 1000; ++q)
            width = width * 10 + static_cast<size_t>(*q - L'0');
        if (IsDigit(*q)) { // absurd width: not ours
            matched = false;
            out += *p++;
            continue;
        }
        bool narrowText = false;
        if (*q == L'l' || *q == L'w') {
            ++q;
        } else if (*q == L'h') {
            narrowText = true;
            ++q;
        } else if (q[0] == L'I' && q[1] == L'6' && q[2] == L'4') {
            q += 3;
        }
        const WCHAR type = *q;
        const bool wantsText = type == L's' || type == L'S';
        const bool wantsNumber = type == L'd' || type == L'i' || type == L'u';
        (void)narrowText;
        if ((!wantsText && !wantsNumber) || next == args.end() || next->IsText() != wantsText) {
            // Not a conversion we fill: the percent sign stays literal.
            matched = false;
            out += *p++;
            continue;
        }
        std::wstring piece;
        if (wantsText) {
            piece = next->Text();
        } else if (type == L'u') {
            // A negative number is cut to its low 32 bits, as a 32-bit unsigned value prints: -1
            // gives 4294967295.
            piece = std::to_wstring(static_cast<unsigned long long>(next->Number()) &
                                    (next->Number() < 0 ? 0xFFFFFFFFull : ~0ull));
        } else {
            piece = std::to_wstring(next->Number());
        }
        // Zero padding applies to numbers only; text is padded with spaces.
        AppendPadded(out, piece, left, zero && !wantsText, width);
        ++next;
        p = q + 1;
    }
    if (next != args.end())
        matched = false;
    result.AssignChars(out.c_str(), static_cast<int>(out.size()));
    return matched;
}

CWideString SafeFormatText(LPCWSTR format, std::initializer_list<CFormatArg> args)
{
    CWideString result;
    SafeFormat(result, format, args);
    return result;
}
