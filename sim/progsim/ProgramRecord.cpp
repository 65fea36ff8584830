/*
 * Writes and reads back a line-based record of a program start: its process id, program path and
 * command line, plus, when an argument file was named, that file's path, its content if read and
 * whether it was deleted. FormatProgramRecord emits one block from start to end, and
 * ReadProgramRecords collects each complete block from a file. Text fields are escaped so that
 * each stays on one line, and they are stored as UTF-8. ProgramRecordPath names the file after the
 * program's base name.
 */
#include "ProgramRecord.h"
#include <fstream>
#include <sstream>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    // A failed conversion reports size 0 and gives an empty string.
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? size : 0, L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

// Backslash is escaped too, so a literal backslash followed by n writes as \\n, while a newline
// writes as \n.
std::string Escape(const std::wstring& text)
{
    std::wstring escaped;
    for (wchar_t c : text) {
        switch (c) {
        case L'\\':
            escaped += L"\\\\";
            break;
        case L'\n':
            escaped += L"\\n";
            break;
        case L'\r':
            escaped += L"\\r";
            break;
        case L'\0':
            escaped += L"\\0";
            break;
        default:
            escaped += c;
        }
    }
    return Utf8(escaped);
}

std::wstring Unescape(const std::string& text)
{
    const std::wstring wide = Wide(text);
    std::wstring out;
    for (size_t i = 0; i < wide.size(); ++i) {
        // A trailing lone backslash is kept; an unknown escape such as \t yields just t.
        if (wide[i] != L'\\' || i + 1 == wide.size()) {
            out += wide[i];
            continue;
        }
        const wchar_t next = wide[++i];
        out += next == L'n' ? L'\n' : next == L'r' ? L'\r' : next == L'0' ? L'\0' : next;
    }
    return out;
}

} // namespace

std::wstring ProgramRecordPath(const std::wstring& folder, const std::wstring& programFile)
{
    // With no separator, npos + 1 wraps to 0 and the whole name is kept. "C:\Tools\prog.exe" gives
    // folder\PROG.log.
    std::wstring name = programFile.substr(programFile.find_last_of(L"\\/") + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(towupper(c));
    return folder + L"\\" + name + L".log";
}

std::string FormatProgramRecord(const CProgramRecord& record)
{
    std::string text = "start " + std::to_string(record.pid) + "\n";
    text += "program " + Escape(record.program) + "\n";
    text += "cmdline " + Escape(record.commandLine) + "\n";
    if (record.hasArgFile) {
        text += "argfile " + Escape(record.argFile) + "\n";
        if (record.read)
            text += "content " + Escape(record.content) + "\n";
        // Written only along with argfile, so a record without an argument file has no deleted
        // line.
        text += std::string("deleted ") + (record.deleted ? "1" : "0") + "\n";
    }
    return text + "end\n";
}

std::vector<CProgramRecord> ReadProgramRecords(const std::wstring& path)
{
    std::vector<CProgramRecord> records;
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string line;
    CProgramRecord record;
    bool open = false;
    // The key runs up to the first blank. Lines outside a start block are skipped, a start without
    // end is dropped when the next start resets the record, and an unfinished last block is not
    // returned.
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (key == "start") {
            record = CProgramRecord();
            // Parsed as decimal; a bad value gives 0.
            record.pid = static_cast<DWORD>(strtoul(value.c_str(), nullptr, 10));
            open = true;
        } else if (!open) {
            continue;
        } else if (key == "program") {
            record.program = Unescape(value);
        } else if (key == "cmdline") {
            record.commandLine = Unescape(value);
        } else if (key == "argfile") {
            record.hasArgFile = true;
            record.argFile = Unescape(value);
        } else if (key == "content") {
            record.read = true;
            record.content = Unescape(value);
        } else if (key == "deleted") {
            record.deleted = value == "1";
        } else if (key == "end") {
            records.push_back(record);
            open = false;
        }
    }
    return records;
}
