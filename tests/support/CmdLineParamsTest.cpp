// Option sets of started programs: the token grammar, argument files written
// and read back through the real temporary folder, /FU and /EF, the plain
// command line, and the names filled in from the spooler.
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include "TempFile.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// GetTempFolder fills a buffer of kPathChars characters; the tests compare this folder with the
// one WriteArgFile chose.
std::wstring TempFolder()
{
    WCHAR folder[kPathChars];
    GetTempFolder(folder);
    return folder;
}

// Reads the whole file through CTempFile and takes its content as UTF-16 units; integer division
// drops an odd last byte. A failed read yields "<unreadable>", so it shows up in the comparison
// instead of matching.
std::wstring ReadFileText(const std::wstring& path)
{
    CTempFile file;
    const BYTE* content = nullptr;
    if (!file.Read(path.c_str(), &content))
        return L"<unreadable>";
    return std::wstring(reinterpret_cast<const wchar_t*>(content), file.GetContentSize() / sizeof(wchar_t));
}

// A file of the system's own kind (T_S*.tmp in the temporary folder) holding
// the text, UTF-16LE without byte-order mark. Returns its full path.
std::wstring WriteArgumentText(const std::wstring& text)
{
    CTempFile file;
    // Only the text's own bytes are written, two per character with no terminator added, so a test
    // that wants a trailing null appends one itself.
    if (!file.Write(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr))
        return L"";
    return file.GetName();
}

std::wstring BareName(const std::wstring& path)
{
    // Without a backslash, npos + 1 wraps to 0 and the whole text is the name.
    return path.substr(path.find_last_of(L'\\') + 1);
}

// Parses text as the command line.
int ParseText(CCmdLineParams& params, const std::wstring& text)
{
    // Parse reads its options from m_str, so the text must be set before Parse is called.
    params.m_str = text.c_str();
    return params.Parse();
}

struct Tok
{
    std::wstring key;
    std::wstring value;
    int result;
};

std::vector<Tok> Tokens(const std::wstring& text)
{
    CCmdLineParams params;
    // Assigning with an explicit length keeps embedded null characters, which the "null characters
    // are plain text" case needs.
    params.m_str.AssignChars(text.data(), static_cast<int>(text.size()));
    std::vector<Tok> tokens;
    WCHAR key[kCmdValueChars], value[kCmdValueChars];
    // Tokens are fetched by index until the first negative result. The cap of 50 ends the loop
    // even if no negative result comes.
    for (int i = 0; i < 50; ++i) {
        const int result = params.GetToken(i, key, value);
        if (result < 0) {
            EXPECT_STREQ(L"", key);
            EXPECT_STREQ(L"", value);
            break;
        }
        // The result is the value's length in characters (9 for "Printer A") and 0 for a switch,
        // which has no value.
        tokens.push_back({key, value, result});
    }
    return tokens;
}

// Renders tokens as [key=value:result] for failure messages.
std::string Describe(const std::vector<Tok>& tokens)
{
    std::string text;
    for (const Tok& t : tokens)
        text += "[" + Narrow(t.key) + "=" + Narrow(t.value) + ":" + std::to_string(t.result) + "]";
    return text;
}

TEST(CmdLineParamsTest, TokenGrammar)
{
    // The cases below show where the lengths end: a value of 259 characters fits and one of 260
    // ends the list, and a key of 79 characters fits while one of 80 comes out empty.
    const std::wstring v259(259, L'v');
    const std::wstring v260(260, L'v');
    const std::wstring v300(300, L'w');
    const std::wstring key79(79, L'K');
    const std::wstring key80(80, L'K');
    // The last character is a surrogate pair, two UTF-16 units, so the value counts 4 + 1 + 2 = 7,
    // the result expected below.
    const std::wstring nonAscii = L"\u30d7\u30ea\u30f3\u30bf \U0001F5A8"; // a surrogate pair last
    struct Case
    {
        const char* name;
        std::wstring text;
        std::vector<Tok> expected;
    };
    // A declared length reads exactly that many characters after the opening quote, quotes
    // included: /P8 takes a"b"cdef. The rest up to the next slash is skipped, as "ab" from "abcd"
    // shows. Digits among other characters form the length, so x1y2 gives 12. A length of 0 falls
    // back to reading up to the closing quote. A value that is too long or a length that overflows
    // ends the list, and text that ends inside a declared length leaves an empty value.
    const Case cases[] = {
        {"quoted value", L"/P \"Printer A\"", {{L"P", L"Printer A", 9}}},
        {"key keeps its letter case", L"/p \"x\"", {{L"p", L"x", 1}}},
        {"length: eight characters with two quotes",
         L"/P8 \"a\"b\"cdef\" /R",
         {{L"P", L"a\"b\"cdef", 8}, {L"R", L"", 0}}},
        {"length with blanks around it", L"/P 3 \"abc\"/O \"d\"", {{L"P", L"abc", 3}, {L"O", L"d", 1}}},
        {"length: slash and line end inside", L"/P4 \"a/\nb\"\n/O \"c\"", {{L"P", L"a/\nb", 4}, {L"O", L"c", 1}}},
        {"length: closing quote opens nothing", L"/P2 \"ab\" x /O \"c\"", {{L"P", L"ab", 2}, {L"O", L"c", 1}}},
        {"length shorter than the quoted text", L"/P2 \"abcd\" /O \"c\"", {{L"P", L"ab", 2}, {L"O", L"c", 1}}},
        {"digits among other characters", L"/P x1y2 \"abcdefghijklmnop\"", {{L"P", L"abcdefghijkl", 12}}},
        {"length zero reads to the quote", L"/P 0\"ab\"", {{L"P", L"ab", 2}}},
        {"slash inside a value is no token", L"/P \"a/b /R\" /O \"c\"", {{L"P", L"a/b /R", 6}, {L"O", L"c", 1}}},
        {"switch directly before a token swallows it", L"/R/I", {{L"R", L"", 0}}},
        {"switch and blank", L"/R /I", {{L"R", L"", 0}, {L"I", L"", 0}}},
        {"switches on lines", L"/R\n/I\n", {{L"R", L"", 0}, {L"I", L"", 0}}},
        {"CR LF lines", L"/P \"a\"\r\n/R\r\n/O \"b\"\r\n", {{L"P", L"a", 1}, {L"R", L"", 0}, {L"O", L"b", 1}}},
        {"value directly followed by a token", L"/P \"a\"/O \"b\"", {{L"P", L"a", 1}, {L"O", L"b", 1}}},
        {"key ended by the quote", L"/P\"abc\" /R", {{L"P", L"abc", 3}, {L"R", L"", 0}}},
        {"tab between key and value", L"/P\t\"a\"", {{L"P", L"a", 1}}},
        {"text before the first token", L"C:\\Program Files\\ikwtray.exe x /P \"a\"", {{L"P", L"a", 1}}},
        {"unknown key is a token like any", L"/ZZ \"q\" /P \"a\"", {{L"ZZ", L"q", 1}, {L"P", L"a", 1}}},
        {"empty value", L"/P \"\" /R", {{L"P", L"", 0}, {L"R", L"", 0}}},
        {"empty key", L"/ \"v\" /R", {{L"", L"v", 1}, {L"R", L"", 0}}},
        {"key of 79 characters", L"/" + key79 + L" \"v\"", {{key79, L"v", 1}}},
        {"key of 80 characters comes out empty", L"/" + key80 + L" \"v\" /P \"a\"", {{L"", L"v", 1}, {L"P", L"a", 1}}},
        {"value of 259 characters", L"/P \"" + v259 + L"\" /R", {{L"P", v259, 259}, {L"R", L"", 0}}},
        {"value of 260 characters ends the list", L"/R /P \"" + v260 + L"\" /I", {{L"R", L"", 0}}},
        {"value of 300 characters ends the list", L"/P \"a\" /O \"" + v300 + L"\" /M \"m\"", {{L"P", L"a", 1}}},
        {"declared length of 260 ends the list", L"/P260 \"" + v260 + L"\"", {}},
        {"declared length that overflows", L"/R /P 99999999999999999999 \"abc\"", {{L"R", L"", 0}}},
        {"text ends inside a declared length", L"/P 9 \"abc\"", {{L"P", L"", 0}}},
        {"length without a quoted value is a switch", L"/P 5 /O \"b\"", {{L"P", L"", 0}, {L"O", L"b", 1}}},
        {"unclosed value ends at the line end", L"/P \"abc\n/O \"d\"", {{L"P", L"abc", 3}, {L"O", L"d", 1}}},
        {"unclosed value at the end", L"/P \"abc", {{L"P", L"abc", 3}}},
        {"null characters are plain text", std::wstring(L"/P \"a\"\0/R\0", 10), {{L"P", L"a", 1}, {L"R", L"", 0}}},
        {"non-ASCII value", L"/P \"" + nonAscii + L"\"", {{L"P", nonAscii, 7}}},
        {"no tokens", L"plain text", {}},
        {"empty text", L"", {}},
    };
    // Tokens must agree in count and in every key, value and result; both lists are printed on a
    // mismatch.
    for (const Case& c : cases) {
        const std::vector<Tok> tokens = Tokens(c.text);
        bool same = tokens.size() == c.expected.size();
        for (size_t i = 0; same && i < tokens.size(); ++i)
            same = tokens[i].key == c.expected[i].key && tokens[i].value == c.expected[i].value &&
                   tokens[i].result == c.expected[i].result;
        EXPECT_TRUE(same) << c.name << ": got " << Describe(tokens) << ", expected " << Describe(c.expected);
    }
}

TEST(CmdLineParamsTest, TokenIndexOutOfRange)
{
    CCmdLineParams params;
    params.m_str = L"/P \"a\"";
    WCHAR key[kCmdValueChars] = L"x", value[kCmdValueChars] = L"y";
    // Both an index below zero and one past the last token return -1 and clear key and value; the
    // buffers are filled beforehand so that the clearing shows.
    EXPECT_EQ(-1, params.GetToken(-1, key, value));
    EXPECT_EQ(-1, params.GetToken(1, key, value));
    EXPECT_STREQ(L"", key);
    EXPECT_STREQ(L"", value);
}

TEST(CmdLineParamsTest, OptionsStoredByKey)
{
    CCmdLineParams params;
    // Keys are matched without regard to letter case, so "p" sets the printer name; 800 shows the
    // same for /EF.
    params.ParseOption(L"p", L"lower");
    EXPECT_STREQ(L"lower", params.m_szPrinterName);
    // Unknown, empty and null keys change nothing.
    params.ParseOption(L"ZZ", L"ignored");
    params.ParseOption(L"", L"ignored");
    params.ParseOption(nullptr, L"ignored");
    // A switch is set to 1 whatever value comes with it.
    params.ParseOption(L"R", L"value of a switch");
    EXPECT_EQ(1, params.m_fRemove);
    // The window handle is read as a decimal number: 4294967295 is 0xFFFFFFFF. Text that is no
    // number sets it back to null.
    params.ParseOption(L"hwnd", L"4294967295");
    EXPECT_EQ(static_cast<UINT_PTR>(0xFFFFFFFFu), reinterpret_cast<UINT_PTR>(params.m_hWnd));
    params.ParseOption(L"HWND", L"junk");
    EXPECT_EQ(nullptr, params.m_hWnd);

    params.ParseOption(L"EF", L"HKCU");
    EXPECT_EQ(1, params.m_IconFrom);
    params.ParseOption(L"EF", L"HKLM");
    EXPECT_EQ(2, params.m_IconFrom);
    params.ParseOption(L"ef", L"hkcu");
    EXPECT_EQ(1, params.m_IconFrom);
    // Other values leave it.
    params.ParseOption(L"EF", L"HKCR");
    params.ParseOption(L"EF", L"");
    EXPECT_EQ(1, params.m_IconFrom);
    // A value that does not fit leaves the option as it was.
    params.ParseOption(L"P", std::wstring(kCmdValueChars, L'x').c_str());
    EXPECT_STREQ(L"lower", params.m_szPrinterName);

    // Reset sets the texts back to empty and the numbers and the handle to zero.
    params.Reset();
    EXPECT_STREQ(L"", params.m_szPrinterName);
    EXPECT_EQ(0, params.m_fRemove);
    EXPECT_EQ(0, params.m_IconFrom);
    EXPECT_EQ(nullptr, params.m_hWnd);
}

TEST(CmdLineParamsTest, UnknownKeyLeavesTheOthers)
{
    CCmdLineParams params;
    // The unknown /XYZ with its value and the unknown switch /Q are skipped; the options around
    // them are still read and Parse returns 1.
    params.m_str = L"/P \"a\" /XYZ \"b\" /O \"c\" /Q /M \"d\"";
    ASSERT_EQ(1, params.Parse());
    EXPECT_STREQ(L"a", params.m_szPrinterName);
    EXPECT_STREQ(L"c", params.m_szPortName);
    EXPECT_STREQ(L"d", params.m_szModelID);
}

TEST(CmdLineParamsTest, WrittenFileHoldsOneLinePerOptionInKeyOrder)
{
    CCmdLineParams params;
    params.m_fRemove = 1;
    // The three names become /P, /O and /M, then come the set switches; the file is made in the
    // temporary folder with a name of the system's own kind.
    ASSERT_EQ(1, params.WriteArgFile(L"A", L"B", L"C"));
    EXPECT_EQ(0, lstrcmpW(params.m_szTempPath, TempFolder().c_str()));
    const std::wstring path = std::wstring(params.m_szTempPath) + params.m_szArgFileName;
    EXPECT_TRUE(CTempFile::IsOwnTempFile(path.c_str())) << Narrow(path);
    EXPECT_EQ(L"/P \"A\"\n/O \"B\"\n/M \"C\"\n/R\n", ReadFileText(path));
    // Given only the bare name, DeleteArgFile looks for the file in the temporary folder.
    EXPECT_TRUE(params.DeleteArgFile(params.m_szArgFileName));
    EXPECT_FALSE(FileExists(path.c_str()));
}

TEST(CmdLineParamsTest, WriterUsesTheLengthFormWhereAValueCouldEndEarly)
{
    CCmdLineParams params;
    // MakeTempName sets the folder and the file name that Write uses next.
    ASSERT_TRUE(params.MakeTempName());
    const std::wstring path = std::wstring(params.m_szTempPath) + params.m_szArgFileName;
    lstrcpyW(params.m_szPrinterName, L"a\" /R /P \"b");
    lstrcpyW(params.m_szDriverName, L"two\nlines");
    lstrcpyW(params.m_szPortName, L"C:\\dir\\");
    params.m_fDP = 2; // written only when 1
    params.m_fA = 1;
    params.m_fSPL = 7; // written when set
    params.m_hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x12345));
    lstrcpyW(params.m_szArgFile, L"never written");
    params.m_IconFrom = 1;
    // Values that could end early get the length form: the printer name a" /R /P "b is 11
    // characters, so it is written as /P11, and "two\nlines" as /D9. The port ending in a
    // backslash keeps the plain form. m_fDP of 2 is left out, m_fSPL of 7 is written as /SPL, and
    // the handle 0x12345 is written as 74565. Neither m_szArgFile nor m_IconFrom is written.
    ASSERT_TRUE(params.Write());
    EXPECT_EQ(L"/P11 \"a\" /R /P \"b\"\n/D9 \"two\nlines\"\n/O \"C:\\dir\\\"\n/HWND \"74565\"\n/SPL\n/A\n",
              ReadFileText(path));

    // Read back, the quoted tails are values, not options.
    CCmdLineParams reader;
    // Without an /EF origin, the file read through /FU is deleted afterwards, which 867 checks.
    ASSERT_EQ(1, ParseText(reader, L"/FU \"" + path + L"\""));
    EXPECT_STREQ(L"a\" /R /P \"b", reader.m_szPrinterName);
    EXPECT_STREQ(L"two\nlines", reader.m_szDriverName);
    EXPECT_STREQ(L"C:\\dir\\", reader.m_szPortName);
    // /R appeared only inside the printer's value, so the switch stays 0, and m_fDP reads 0
    // because it was never written.
    EXPECT_EQ(0, reader.m_fRemove);
    EXPECT_EQ(0, reader.m_fDP);
    EXPECT_EQ(1, reader.m_fA);
    EXPECT_FALSE(FileExists(path.c_str()));
}

// Every option, set to the given text or switch value, written and read back.
void RoundTrip(const std::wstring& text, const char* name)
{
    CCmdLineParams writer;
    // All fifteen text options get the same text and all thirteen switches get 1, so any field the
    // writer or the reader drops shows up.
    WCHAR* texts[] = {writer.m_szPrinterName, writer.m_szDriverName, writer.m_szPortName, writer.m_szModelID,
                      writer.m_szJ,           writer.m_szTVM,        writer.m_szT,        writer.m_szL,
                      writer.m_szN,           writer.m_szIC,         writer.m_szCN,       writer.m_szTC,
                      writer.m_szX,           writer.m_szPS,         writer.m_szRP};
    for (WCHAR* field : texts)
        lstrcpyW(field, text.c_str());
    int* numbers[] = {&writer.m_fRemove,      &writer.m_fS,   &writer.m_fE,  &writer.m_fC, &writer.m_fU,
                      &writer.m_fIconInstall, &writer.m_fSPL, &writer.m_fDP, &writer.m_fA, &writer.m_fASMRT,
                      &writer.m_fPPOP,        &writer.m_fBSR, &writer.m_fTD};
    for (int* field : numbers)
        *field = 1;
    // The largest positive 32-bit handle has to come back unchanged through its decimal form.
    writer.m_hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFFFFFF));
    ASSERT_TRUE(writer.MakeTempName()) << name;
    ASSERT_TRUE(writer.Write()) << name;
    const std::wstring path = std::wstring(writer.m_szTempPath) + writer.m_szArgFileName;

    CCmdLineParams reader;
    // The reader gets only the bare name, which is looked up in the temporary folder.
    ASSERT_EQ(1, ParseText(reader, L"/FU \"" + std::wstring(writer.m_szArgFileName) + L"\"")) << name;
    const WCHAR* read[] = {reader.m_szPrinterName, reader.m_szDriverName, reader.m_szPortName, reader.m_szModelID,
                           reader.m_szJ,           reader.m_szTVM,        reader.m_szT,        reader.m_szL,
                           reader.m_szN,           reader.m_szIC,         reader.m_szCN,       reader.m_szTC,
                           reader.m_szX,           reader.m_szPS,         reader.m_szRP};
    for (size_t i = 0; i < sizeof(read) / sizeof(read[0]); ++i)
        EXPECT_EQ(text, std::wstring(read[i])) << name << ", text option " << i;
    const int readNumbers[] = {reader.m_fRemove,      reader.m_fS,   reader.m_fE,  reader.m_fC, reader.m_fU,
                               reader.m_fIconInstall, reader.m_fSPL, reader.m_fDP, reader.m_fA, reader.m_fASMRT,
                               reader.m_fPPOP,        reader.m_fBSR, reader.m_fTD};
    for (size_t i = 0; i < sizeof(readNumbers) / sizeof(readNumbers[0]); ++i)
        EXPECT_EQ(1, readNumbers[i]) << name << ", switch " << i;
    EXPECT_EQ(static_cast<UINT_PTR>(0x7FFFFFFF), reinterpret_cast<UINT_PTR>(reader.m_hWnd)) << name;
    // The origin is never written, so it reads back 0, and the file is therefore deleted.
    EXPECT_EQ(0, reader.m_IconFrom) << name;
    // Read and deleted.
    EXPECT_FALSE(FileExists(path.c_str())) << name;
    // Removes the file in case the reader left it.
    DeleteFileW(path.c_str());
}

TEST(CmdLineParamsTest, EveryKindOfValueRoundTrips)
{
    struct Case
    {
        const char* name;
        std::wstring text;
    };
    // The texts hold what could end a quoted value early or pass for an option: quotes, slashes,
    // line ends, injected /R and /FU. 259 characters is the longest value that fits.
    const Case cases[] = {
        {"plain", L"Printer"},
        {"blanks", L"  Printer  with   blanks "},
        {"quotes", L"\"quoted\" and \"more\""},
        {"one quote", L"a\"b"},
        {"options injected after a quote", L"x\" /R /FU \"C:\\windows\\win.ini"},
        {"backslashes", L"\\\\server\\share\\"},
        {"slashes", L"a/b /P \"c\" //"},
        {"line ends", L"first\nsecond\r\nthird\n"},
        {"tab", L"a\tb"},
        {"digits", L"12345"},
        {"259 characters", std::wstring(259, L'z')},
        {"259 characters with quotes", L"\"" + std::wstring(257, L'/') + L"\""},
        {"non-ASCII", L"Dru\u00e7ker \u30d7\u30ea\u30f3\u30bf \U0001F5A8 \u0645\u0637\u0628\u0639\u0629"},
        {"percent signs", L"100% %s %d"},
    };
    for (const Case& c : cases)
        RoundTrip(c.text, c.name);
}

TEST(CmdLineParamsTest, ArgumentFileInTheTempFolderIsReadAndDeleted)
{
    struct Case
    {
        const char* name;
        bool bareName;
    };
    const Case cases[] = {
        {"bare name", true},
        {"full path", false},
    };
    for (const Case& c : cases) {
        // WriteArgumentText makes a T_S*.tmp file through CTempFile, a file of the system's own
        // kind, so it may be deleted after reading.
        const std::wstring path = WriteArgumentText(L"/P \"from file\"\n/O \"port\"\n");
        ASSERT_FALSE(path.empty()) << c.name;
        CCmdLineParams params;
        ASSERT_EQ(1, ParseText(params, L"/FU \"" + (c.bareName ? BareName(path) : path) + L"\"")) << c.name;
        EXPECT_STREQ(L"from file", params.m_szPrinterName) << c.name;
        EXPECT_STREQ(L"port", params.m_szPortName) << c.name;
        EXPECT_FALSE(FileExists(path.c_str())) << c.name;
    }
}

TEST(CmdLineParamsTest, OriginKeepsTheArgumentFile)
{
    struct Case
    {
        const char* name;
        const wchar_t* origin;
        int iconFrom;
        bool kept;
    };
    // An origin of HKCU or HKLM keeps the file after reading; any other value leaves m_IconFrom at
    // 0 and the file is deleted.
    const Case cases[] = {
        {"HKCU", L"HKCU", 1, true},
        {"HKLM", L"HKLM", 2, true},
        {"other value", L"HKXX", 0, false},
    };
    for (const Case& c : cases) {
        const std::wstring path = WriteArgumentText(L"/P \"p\"\n");
        ASSERT_FALSE(path.empty());
        CCmdLineParams params;
        ASSERT_EQ(1, ParseText(params, L"/FU \"" + path + L"\" /EF \"" + c.origin + L"\"")) << c.name;
        EXPECT_STREQ(L"p", params.m_szPrinterName) << c.name;
        EXPECT_EQ(c.iconFrom, params.m_IconFrom) << c.name;
        EXPECT_EQ(c.kept, FileExists(path.c_str())) << c.name;
        // Removes the files that an origin kept.
        DeleteFileW(path.c_str());
    }
    // The origin may also come from the file itself.
    const std::wstring path = WriteArgumentText(L"/P \"p\"\n/EF \"HKCU\"\n");
    CCmdLineParams params;
    // An /EF inside the file keeps the file too.
    ASSERT_EQ(1, ParseText(params, L"/FU \"" + BareName(path) + L"\""));
    EXPECT_TRUE(FileExists(path.c_str()));
    DeleteFileW(path.c_str());
}

TEST(CmdLineParamsTest, FilesTheSystemDidNotWriteAreReadButNeverDeleted)
{
    const std::wstring temp = TempFolder();
    const std::wstring folder = temp + L"CmdLineParamsTest";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring text = L"/P \"p\"\n";
    struct Case
    {
        const char* name;
        std::wstring path;
    };
    // Three ways a file fails to be the system's own: a foreign name in the temporary folder, an
    // own-style name in another folder, and a foreign name reached through ".." from a sub-folder.
    const Case cases[] = {
        {"other name in the temporary folder", temp + L"CmdLineParamsTest.ini"},
        {"own name in another folder", folder + L"\\T_S1234.tmp"},
        {"other name reached through a sub-folder", folder + L"\\..\\CmdLineParamsTest.ini"},
    };
    for (const Case& c : cases) {
        HANDLE file = CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << c.name;
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);

        CCmdLineParams params;
        ASSERT_EQ(1, ParseText(params, L"/FU \"" + c.path + L"\"")) << c.name;
        EXPECT_STREQ(L"p", params.m_szPrinterName) << c.name;
        EXPECT_TRUE(FileExists(c.path.c_str())) << c.name;
        // DeleteArgFile refuses each of these files, even when it is given the full path.
        EXPECT_FALSE(params.DeleteArgFile(c.path.c_str())) << c.name;
        EXPECT_TRUE(FileExists(c.path.c_str())) << c.name;
        DeleteFileW(c.path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

TEST(CmdLineParamsTest, MissingArgumentFileEndsTheParse)
{
    // A real driver and printer are installed so that the spooler could fill in the names, which
    // shows that the missing file stopped this.
    CDriverFixture fixture(L"CmdLineMissing");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"A");
    ASSERT_FALSE(printer.empty()) << fixture.Error();
    CCmdLineParams params;
    // Parse returns 0 when the file named by /FU is missing; the printer name read before /FU
    // stays.
    EXPECT_EQ(0, ParseText(params, L"/P \"" + printer + L"\" /FU \"T_SFFFF_none.tmp\""));
    EXPECT_EQ(printer, std::wstring(params.m_szPrinterName));
    // Driver, port and model ID were not filled in.
    EXPECT_STREQ(L"", params.m_szDriverName);
    EXPECT_STREQ(L"", params.m_szPortName);
    EXPECT_STREQ(L"", params.m_szModelID);
}

TEST(CmdLineParamsTest, FileOptionsJoinAndReplaceTheCommandLines)
{
    const std::wstring nested = WriteArgumentText(L"/D \"nested\"\n");
    // Inside the file, /O replaces the command line's port, /R adds a switch, and a nested /FU is
    // not followed.
    const std::wstring path = WriteArgumentText(L"/O \"file port\"\n/FU \"" + nested + L"\"\n/R\n");
    CCmdLineParams params;
    const std::wstring command = L"/P \"cmd printer\" /O \"cmd port\" /M \"cmd model\" /FU \"" + BareName(path) + L"\"";
    ASSERT_EQ(1, ParseText(params, command));
    EXPECT_STREQ(L"cmd printer", params.m_szPrinterName);
    EXPECT_STREQ(L"file port", params.m_szPortName);
    EXPECT_STREQ(L"cmd model", params.m_szModelID);
    EXPECT_EQ(1, params.m_fRemove);
    // A /FU inside the file is not followed: that file is neither read nor deleted.
    EXPECT_STREQ(L"", params.m_szDriverName);
    // m_szArgFile keeps the name as the command line gave it, bare.
    EXPECT_EQ(BareName(path), std::wstring(params.m_szArgFile));
    EXPECT_TRUE(FileExists(nested.c_str()));
    EXPECT_FALSE(FileExists(path.c_str()));
    DeleteFileW(nested.c_str());
}

TEST(CmdLineParamsTest, HandWrittenFilesOfOtherWritersAreRead)
{
    // The registration's and the status window's texts: lengths after the
    // keys, the terminating null written with the text.
    std::wstring text = L"/P9 \"Printer 1\"\n/O5 \"FILE:\"\n/M \"IKWTEST\"";
    // These writers include the terminating null in the file; /M comes without a length and still
    // reads to its closing quote.
    text.push_back(L'\0');
    const std::wstring path = WriteArgumentText(text);
    CCmdLineParams params;
    ASSERT_EQ(1, ParseText(params, L"/FU \"" + path + L"\""));
    EXPECT_STREQ(L"Printer 1", params.m_szPrinterName);
    EXPECT_STREQ(L"FILE:", params.m_szPortName);
    EXPECT_STREQ(L"IKWTEST", params.m_szModelID);

    // The declared 12 covers a, blank, quote, quoted, quote, blank and b, so the inner quotes stay
    // part of the value.
    std::wstring runner = L"/TD\n/P12 \"a \"quoted\" b\"";
    runner.push_back(L'\0');
    const std::wstring second = WriteArgumentText(runner);
    CCmdLineParams other;
    ASSERT_EQ(1, ParseText(other, L"/FU \"" + second + L"\""));
    EXPECT_EQ(1, other.m_fTD);
    EXPECT_STREQ(L"a \"quoted\" b", other.m_szPrinterName);
}

TEST(CmdLineParamsTest, PlainCommandLineFillsDriverPortAndModelId)
{
    CDriverFixture fixture(L"CmdLinePlain");
    ASSERT_TRUE(fixture.Install()) << fixture.Error();
    const std::wstring printer = fixture.InstallPrinter(L"A");
    ASSERT_FALSE(printer.empty()) << fixture.Error();

    // The registration's fallback when no argument file can be written.
    WCHAR command[600];
    // Builds the command line the way the registration does: the printer's length from lstrlenW, 5
    // for "FILE:", and the switch after an extra blank.
    wsprintfW(command, L"C:\\ikw\\ikwtray64.exe /P%d \"%s\" /O%d \"%s\" /M \"%s\" %s", lstrlenW(printer.c_str()),
              printer.c_str(), 5, L"FILE:", L"IKWTEST", L" /R");
    CCmdLineParams params;
    params.m_str = command;
    ASSERT_EQ(1, params.Parse());
    EXPECT_EQ(printer, std::wstring(params.m_szPrinterName));
    EXPECT_STREQ(L"FILE:", params.m_szPortName);
    EXPECT_STREQ(L"IKWTEST", params.m_szModelID);
    EXPECT_EQ(1, params.m_fRemove);
    // The driver name was not given, so it is filled in from the spooler by the printer's name.
    EXPECT_EQ(fixture.DriverName(), std::wstring(params.m_szDriverName));

    // Without a port: both from the spooler.
    CCmdLineParams bare;
    ASSERT_EQ(1, ParseText(bare, L"/P \"" + printer + L"\""));
    EXPECT_EQ(fixture.DriverName(), std::wstring(bare.m_szDriverName));
    // Neither port nor model was given, so both come from the spooler's entry for the printer.
    EXPECT_STREQ(L"FILE:", bare.m_szPortName);
    EXPECT_EQ(fixture.ModelId(), std::wstring(bare.m_szModelID));

    // A given model ID stays; without a printer the driver names the model.
    CCmdLineParams given;
    ASSERT_EQ(1, ParseText(given, L"/P \"" + printer + L"\" /M \"OTHER\""));
    EXPECT_STREQ(L"OTHER", given.m_szModelID);
    CCmdLineParams byDriver;
    // With only a driver given, the model ID comes from the driver and the port stays empty.
    ASSERT_EQ(1, ParseText(byDriver, L"/D \"" + fixture.DriverName() + L"\""));
    EXPECT_EQ(fixture.ModelId(), std::wstring(byDriver.m_szModelID));
    EXPECT_STREQ(L"", byDriver.m_szPortName);

    // A printer the spooler does not know leaves the given names.
    CCmdLineParams unknown;
    // An unknown printer does not make Parse fail: the given driver stays and the port stays
    // empty.
    unknown.m_str = L"/P \"no such printer\" /D \"given driver\"";
    ASSERT_EQ(1, unknown.Parse());
    EXPECT_STREQ(L"given driver", unknown.m_szDriverName);
    EXPECT_STREQ(L"", unknown.m_szPortName);
}

TEST(CmdLineParamsTest, DeleteArgFileTakesOnlyOwnFiles)
{
    const std::wstring path = WriteArgumentText(L"/P \"p\"\n");
    CCmdLineParams params;
    EXPECT_TRUE(params.DeleteArgFile(BareName(path).c_str()));
    EXPECT_FALSE(FileExists(path.c_str()));
    // A second delete fails because the file is gone; empty and null names fail as well.
    EXPECT_FALSE(params.DeleteArgFile(BareName(path).c_str()));
    EXPECT_FALSE(params.DeleteArgFile(L""));
    EXPECT_FALSE(params.DeleteArgFile(nullptr));

    const std::wstring full = WriteArgumentText(L"/P \"p\"\n");
    EXPECT_TRUE(params.DeleteArgFile(full.c_str()));
    EXPECT_FALSE(FileExists(full.c_str()));
}

TEST(CmdLineParamsTest, WriteArgFileRefusesNamesThatDoNotFit)
{
    CCmdLineParams params;
    const std::wstring longName(kCmdValueChars, L'n');
    // A printer name of kCmdValueChars characters does not fit: WriteArgFile returns 0 and sets no
    // file name.
    EXPECT_EQ(0, params.WriteArgFile(longName.c_str(), L"B", L"C"));
    EXPECT_STREQ(L"", params.m_szArgFileName);
    // A null port and an empty model are left out, so only the /P line is written.
    EXPECT_EQ(1, params.WriteArgFile(L"A", nullptr, L""));
    const std::wstring path = std::wstring(params.m_szTempPath) + params.m_szArgFileName;
    EXPECT_EQ(L"/P \"A\"\n", ReadFileText(path));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

} // namespace
