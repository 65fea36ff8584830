#pragma once
// The one formatter of outside texts (registry values, model data, resource
// strings, printer replies). Such a text is never handed to a printf routine:
// a stray conversion there would read arguments that were never passed.
//
// SafeFormat fills only the conversions that match the caller's arguments in
// order: "%s" (also "%ls", "%S", "%hs") takes a text argument, "%d", "%i" and
// "%u" (also with "l", "h" or "I64") take a number; flags "-" and "0" and a
// decimal width are honoured. "%%" is one percent sign. Everything else,
// including a conversion whose argument is missing or of the other kind, is
// copied literally, and the result reports the mismatch so a caller can fall
// back to a text of its own.
#include "WideString.h"
#include <windows.h>
#include <initializer_list>

class CFormatArg
{
public:
    CFormatArg(LPCWSTR text) : m_text(text ? text : L""), m_isText(true) {}
    CFormatArg(const CWideString& text) : m_text(text), m_isText(true) {}
    CFormatArg(int number) : m_number(number) {}
    CFormatArg(unsigned int number) : m_number(number) {}
    CFormatArg(long number) : m_number(number) {}
    CFormatArg(unsigned long number) : m_number(number) {}
    CFormatArg(long long number) : m_number(number) {}

    bool IsText() const { return m_isText; }
    LPCWSTR Text() const { return m_text; }
    long long Number() const { return m_number; }

private:
    LPCWSTR m_text = L"";
    long long m_number = 0;
    bool m_isText = false;
};

// Fills format into result. True when every conversion of the format took an
// argument of its kind and every argument was used; false otherwise (the
// result is still filled as described above). A null format gives an empty
// result and false.
bool SafeFormat(CWideString& result, LPCWSTR format, std::initializer_list<CFormatArg> args);

// The filled text, whether or not the conversions matched.
CWideString SafeFormatText(LPCWSTR format, std::initializer_list<CFormatArg> args);
