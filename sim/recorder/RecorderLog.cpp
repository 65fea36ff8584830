#include "RecorderLog.h"
#include <cctype>
#include <cstdlib>
#include <fstream>

const wchar_t kRecorderSettingsRoot[] = L"Software\\IkwSim\\Recorder";
const wchar_t kRecorderLogValue[] = L"Log";
const wchar_t kRecorderExitCodeValue[] = L"ExitCode";
const wchar_t kRecorderStayValue[] = L"StayMs";
const wchar_t kRecorderDeleteValue[] = L"DeleteArgFile";
const wchar_t kRecorderLogMutex[] = L"IkwSimRecorderLog";

namespace {

const char kHex[] = "0123456789abcdef";

std::wstring SettingsKey(const std::wstring& fileName)
{
    return std::wstring(kRecorderSettingsRoot) + L"\\" + fileName;
}

} // namespace

std::string EscapeRecorderText(const wchar_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned unit = static_cast<unsigned short>(text[i]);
        if (unit == '\\') {
            out += "\\\\";
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(unit >> shift) & 0xF];
        }
    }
    return out;
}

std::wstring UnescapeRecorderText(const std::string& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += L'\\';
            ++i;
            continue;
        }
        // "\u" and exactly four hexadecimal digits.
        const std::string digits = i + 5 < text.size() && text[i + 1] == 'u' ? text.substr(i + 2, 4) : "";
        bool ok = digits.size() == 4;
        for (char digit : digits)
            ok = ok && isxdigit(static_cast<unsigned char>(digit));
        if (!ok) {
            out += L'\\';
            continue;
        }
        const unsigned unit = static_cast<unsigned>(strtoul(digits.c_str(), nullptr, 16));
        out += static_cast<wchar_t>(unit);
        i += 5;
    }
    return out;
}

std::wstring RecorderDefaultLogPath(const std::wstring& programPath)
{
    return programPath + L".log";
}

std::vector<RecorderRecord> ReadRecorderLog(const std::wstring& logPath)
{
    std::vector<RecorderRecord> records;
    std::ifstream in(logPath.c_str(), std::ios::binary);
    if (!in)
        return records;
    std::string line;
    RecorderRecord record;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.compare(0, 11, "record pid=") == 0) {
            record = RecorderRecord();
            record.pid = static_cast<DWORD>(strtoul(line.c_str() + 11, nullptr, 10));
            open = true;
            continue;
        }
        if (!open)
            continue;
        if (line == "end") {
            records.push_back(record);
            open = false;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "program")
            record.program = UnescapeRecorderText(value);
        else if (name == "command")
            record.command = UnescapeRecorderText(value);
        else if (name == "argfile")
            record.argFile = UnescapeRecorderText(value);
        else if (name == "argpath")
            record.argPath = UnescapeRecorderText(value);
        else if (name == "argbytes")
            record.argBytes = strtoll(value.c_str(), nullptr, 10);
        else if (name == "argtext")
            record.argText = UnescapeRecorderText(value);
    }
    return records;
}

std::vector<RecorderRecord> WaitForRecorderLog(const std::wstring& logPath, size_t count, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<RecorderRecord> records = ReadRecorderLog(logPath);
        if (records.size() >= count || GetTickCount() - start >= timeoutMs)
            return records;
        Sleep(20);
    }
}

bool SetRecorderDword(const std::wstring& fileName, const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool SetRecorderString(const std::wstring& fileName, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void ClearRecorderSettings(const std::wstring& fileName)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey(fileName).c_str());
}
