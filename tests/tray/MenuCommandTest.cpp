// The texts of the tray menu's commands: how "Menu" values split into
// program and the rest, the driver update's folder, the argument files and
// the separator list.
#include "CmdLineParams.h"
#include "MenuCommand.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Copies exactly GetLength() characters, so the comparison never depends on a terminator; an empty
// CWideString gives an empty string.
std::wstring Text(const CWideString& text)
{
    return std::wstring(static_cast<LPCWSTR>(text), text.GetLength());
}

// A quoted program ends at its closing quote and must be followed by a blank; an unquoted one ends
// at the first blank. One blank goes with the program: "C:\T\ext.exe  /X" leaves " /X". The entry
// is kEntryAlone when nothing follows, kEntryWithFile when a blank follows (even with an empty
// rest), and kEntryInvalid otherwise.
TEST(MenuCommandTest, ProgramEntrySplitsAfterTheProgram)
{
    struct Case
    {
        const char* name;
        const wchar_t* value;
        ProgramEntryKind kind;
        const wchar_t* program;
        const wchar_t* rest;
    };
    const Case cases[] = {
        {"plain program and a rest", L"C:\\T\\ext.exe /X a", kEntryWithFile, L"C:\\T\\ext.exe", L"/X a"},
        {"plain program alone", L"C:\\T\\ext.exe", kEntryAlone, L"C:\\T\\ext.exe", L""},
        {"quoted program with blanks and a rest", L"\"C:\\A B\\ext.exe\" /X \"y z\"", kEntryWithFile,
         L"C:\\A B\\ext.exe", L"/X \"y z\""},
        {"quoted program alone", L"\"C:\\A B\\ext.exe\"", kEntryAlone, L"C:\\A B\\ext.exe", L""},
        {"one blank after the program belongs to it", L"C:\\T\\ext.exe  /X", kEntryWithFile, L"C:\\T\\ext.exe", L" /X"},
        {"a blank at the end: an empty first line", L"C:\\T\\ext.exe ", kEntryWithFile, L"C:\\T\\ext.exe", L""},
        {"unquoted path with a blank ends there", L"C:\\Program Files\\T\\ext.exe /X", kEntryWithFile, L"C:\\Program",
         L"Files\\T\\ext.exe /X"},
        {"quoted program followed by no blank", L"\"C:\\A B\\ext.exe\"/X", kEntryInvalid, L"", L""},
        {"quote not closed", L"\"C:\\A B\\ext.exe /X", kEntryInvalid, L"", L""},
        {"empty quotes", L"\"\" /X", kEntryInvalid, L"", L""},
        {"blank first", L" C:\\T\\ext.exe", kEntryInvalid, L"", L""},
        {"empty", L"", kEntryInvalid, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString program, rest;
        // Outputs are checked for kEntryInvalid too: both must stay empty.
        EXPECT_EQ(c.kind, SplitProgramEntry(c.value, program, rest));
        EXPECT_EQ(std::wstring(c.program), Text(program));
        EXPECT_EQ(std::wstring(c.rest), Text(rest));
    }
}

// A bar splits first, with both sides trimmed. Without a bar, the first slash splits, so an
// address breaks after its scheme. A lone quoted document loses its quotes.
TEST(MenuCommandTest, ShellEntrySplitsAtTheBarElseTheSlash)
{
    struct Case
    {
        const char* name;
        const wchar_t* value;
        const wchar_t* program;
        const wchar_t* parameters;
    };
    const Case cases[] = {
        {"address and parameters at the bar, trimmed", L" https://x.example/a?b=1 | lang=en ",
         L"https://x.example/a?b=1", L"lang=en"},
        {"address with a bar and nothing after it", L"https://x.example/a|", L"https://x.example/a", L""},
        {"address without the bar: its slashes split it", L"https://x.example/a", L"https:", L"//x.example/a"},
        {"program and options at the first slash", L"C:\\Docs\\viewer.exe /page 3", L"C:\\Docs\\viewer.exe",
         L"/page 3"},
        {"the bar before any slash", L"C:\\a.exe /x | /y", L"C:\\a.exe /x", L"/y"},
        {"a document alone, trimmed", L"  C:\\Docs\\Manual.pdf ", L"C:\\Docs\\Manual.pdf", L""},
        {"a document in quotes", L"\"C:\\Docs\\Online Manual.pdf\"", L"C:\\Docs\\Online Manual.pdf", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString program, parameters;
        SplitShellEntry(c.value, program, parameters);
        EXPECT_EQ(std::wstring(c.program), Text(program));
        EXPECT_EQ(std::wstring(c.parameters), Text(parameters));
    }
}

// Only the first %s is replaced, by the folder taken literally, so a percent sign in the folder
// and the other conversions stay as written. The result is then split into program and parameters,
// and a quoted program loses its quotes.
TEST(MenuCommandTest, DriverUpdateTakesTheFolderLiterally)
{
    struct Case
    {
        const char* name;
        const wchar_t* value;
        const wchar_t* folder;
        const wchar_t* command;
        const wchar_t* program;
        const wchar_t* parameters;
    };
    const Case cases[] = {
        {"folder and parameters", L"%sUPD.EXE /AUTO", L"C:\\Drv\\", L"C:\\Drv\\UPD.EXE /AUTO", L"C:\\Drv\\UPD.EXE",
         L"/AUTO"},
        {"only the first %s; other conversions stay", L"%sUPD.EXE /P %d %s %% %n", L"C:\\Drv\\",
         L"C:\\Drv\\UPD.EXE /P %d %s %% %n", L"C:\\Drv\\UPD.EXE", L"/P %d %s %% %n"},
        {"a folder with a percent sign", L"%sUPD.EXE", L"C:\\100%s\\", L"C:\\100%s\\UPD.EXE", L"C:\\100%s\\UPD.EXE",
         L""},
        {"no %s: the value as it is", L"C:\\Other\\UPD.EXE /Q", L"C:\\Drv\\", L"C:\\Other\\UPD.EXE /Q",
         L"C:\\Other\\UPD.EXE", L"/Q"},
        {"program in quotes", L"\"%sUPD.EXE\" /Q", L"C:\\Drv Update\\", L"\"C:\\Drv Update\\UPD.EXE\" /Q",
         L"C:\\Drv Update\\UPD.EXE", L"/Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString command, program, parameters;
        SplitDriverUpdateEntry(c.value, c.folder, command, program, parameters);
        EXPECT_EQ(std::wstring(c.command), Text(command));
        EXPECT_EQ(std::wstring(c.program), Text(program));
        EXPECT_EQ(std::wstring(c.parameters), Text(parameters));
    }
}

// StatusArgText puts each value's length after its option letter: "Pr \"1" has 5 characters, so
// /P5, and an empty name gives /P0. true adds a closing /E with no newline. OtherProgramArgText
// puts the caller's options first, adds a length only to a value holding a quote or a line break
// ("D\nE" gives /D3), and turns a null port into empty quotes.
TEST(MenuCommandTest, ArgumentFilesOfTheRunnerAndOtherPrograms)
{
    EXPECT_EQ(L"/P5 \"Pr \"1\"\n/O5 \"FILE:\"\n/M7 \"IKWTEST\"\n",
              Text(StatusArgText(L"Pr \"1", L"FILE:", L"IKWTEST", false)));
    EXPECT_EQ(L"/P0 \"\"\n/O5 \"LPT1:\"\n/M1 \"M\"\n/E", Text(StatusArgText(L"", L"LPT1:", L"M", true)));
    EXPECT_EQ(L"/X \"a b\"\n/P \"Printer\"\n/M \"IKWTEST\"\n/D \"Driver\"\n/O \"FILE:\"",
              Text(OtherProgramArgText(L"/X \"a b\"", L"Printer", L"IKWTEST", L"Driver", L"FILE:")));
    // A name that would end its value early gets its length.
    EXPECT_EQ(L"\n/P8 \"A\" /R \"B\"\n/M \"M\"\n/D3 \"D\nE\"\n/O \"\"",
              Text(OtherProgramArgText(L"", L"A\" /R \"B", L"M", L"D\nE", nullptr)));
}

// Each value that FormatArgToken writes must come back through GetToken as key P and the exact
// value. The following /M must still be token 1, and index 2 must give -1.
TEST(MenuCommandTest, ArgumentFileTokensReadBackUnchanged)
{
    const wchar_t* const values[] = {L"Printer", L"A\" /R \"B", L"line\nbreak", L"a/b", L"", L"\"\""};
    for (const wchar_t* value : values) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(value)));
        CCmdLineParams params;
        params.m_str = FormatArgToken(L"P", value) + L"\n/M \"next\"";
        WCHAR key[kCmdValueChars], read[kCmdValueChars];
        ASSERT_GE(params.GetToken(0, key, read), 0);
        EXPECT_STREQ(L"P", key);
        EXPECT_STREQ(value, read);
        ASSERT_GE(params.GetToken(1, key, read), 0);
        EXPECT_STREQ(L"M", key) << "nothing of the value taken for an option";
        EXPECT_EQ(-1, params.GetToken(2, key, read));
    }
}

// The result is the number of fields read. Each field is trimmed, and one that is no number or out
// of range (0, 80 and -1 here, while 79 is kept) leaves 0 in its slot.
TEST(MenuCommandTest, SeparatorPositions)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        int fields;
        std::vector<int> positions; // the first ones; the rest must be 0
    };
    const Case cases[] = {
        {"two positions", L"2,4", 2, {2, 4}},
        {"blanks around the numbers", L" 3 , 5", 2, {3, 5}},
        {"a field that is no number leaves 0", L"3, x, 5", 3, {3, 0, 5}},
        {"out of range leaves 0", L"0,80,-1,79", 4, {0, 0, 0, 79}},
        {"empty", L"", 0, {}},
        {"null", nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left uninitialised: the checks below need ParseSeparators to write all 79 slots, zeroing
        // those past the fields.
        int positions[79];
        EXPECT_EQ(c.fields, ParseSeparators(c.text, positions, 79));
        for (int i = 0; i < 79; ++i)
            EXPECT_EQ(i < static_cast<int>(c.positions.size()) ? c.positions[i] : 0, positions[i]) << i;
    }
    // "1,2,...,100," has 100 fields, but only 79 are read, so the last slot holds 79.
    std::wstring many;
    for (int i = 1; i <= 100; ++i)
        many += std::to_wstring(i) + L",";
    int positions[79];
    EXPECT_EQ(79, ParseSeparators(many.c_str(), positions, 79)) << "at most as many as there are items";
    EXPECT_EQ(79, positions[78]);
}

} // namespace
