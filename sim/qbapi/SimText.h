#pragma once
// Texts of the stand-ins' call logs: numbers and bytes in hexadecimal, and
// names quoted so that a log line never breaks.
#include <windows.h>
#include <string>

namespace simtext {

const char kHexDigits[] = "0123456789abcdef";

// Lower-case pairs, no separators.
inline std::string HexBytes(const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kHexDigits[p[i] >> 4];
        text += kHexDigits[p[i] & 0xF];
    }
    return text;
}

// "0x" and eight digits.
inline std::string Hex32(DWORD value)
{
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kHexDigits[(value >> shift) & 0xF];
    return text;
}

// Quoted, with every byte outside printable ASCII (and the quote and
// backslash) as \xHH.
inline std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            quoted += "\\x";
            quoted += kHexDigits[c >> 4];
            quoted += kHexDigits[c & 0xF];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// UTF-8 of a wide text; empty for none.
inline std::string Utf8(LPCWSTR text)
{
    if (!text)
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// The file name of a module, without its folder (for the log lines that tell
// which build of a stand-in a call ran in).
inline std::string ModuleFileName(HMODULE module)
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    const WCHAR* name = wcsrchr(path, L'\\');
    return Utf8(name ? name + 1 : path);
}

} // namespace simtext
