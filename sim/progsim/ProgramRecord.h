#pragma once
// The record that the stand-in program (PROGSIM.EXE and its copies, see
// README.md) keeps of each start: its command line and the argument file it
// was handed with /FU, and how tests read it back.
#include <windows.h>
#include <string>
#include <vector>

// Environment variable naming the folder of the records (a Windows path).
#define IKW_PROGSIM_DIR_ENV L"IKW_PROGSIM_DIR"
// The folder when the variable is not set.
#define IKW_PROGSIM_DEFAULT_DIR L"C:\\ikwsim\\programs"
// Environment variable: "1" keeps the argument file after reading it.
#define IKW_PROGSIM_KEEP_ENV L"IKW_PROGSIM_KEEP"

struct CProgramRecord
{
    DWORD pid = 0;
    std::wstring program;     // the started file's full path
    std::wstring commandLine; // as the program received it
    bool hasArgFile = false;  // /FU was given
    std::wstring argFile;     // its value
    bool read = false;        // the file could be read
    std::wstring content;     // the file's UTF-16 text, every character (terminators too)
    bool deleted = false;     // the program deleted it after reading
};

// The record file of a program: folder + "\" + its file name without the
// extension, in upper case, + ".log".
std::wstring ProgramRecordPath(const std::wstring& folder, const std::wstring& programFile);

// One record as a block of UTF-8 lines ("start", "program", "cmdline",
// "argfile", "content", "deleted", "end"), texts escaped so that every
// character survives: "\\" for a backslash, "\n", "\r" and "\0".
std::string FormatProgramRecord(const CProgramRecord& record);
// Every complete record of a record file, in start order; none when it is
// missing.
std::vector<CProgramRecord> ReadProgramRecords(const std::wstring& path);
