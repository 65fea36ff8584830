/*
 * Holds the options of a command line and carries them between processes through an argument file.
 * Write puts each set option, in kOptions order, as one UTF-16 "/KEY "value"" line into a
 * temporary file that MakeTempName creates. Parse walks m_str with CTokenWalker and hands each
 * token to ParseOption through the kOptions table. On /FU it replaces m_str with that file's text
 * and parses that as well. Values holding a quote or line end carry their length, so the reader
 * takes them whole. Missing driver, port and model ID are then filled in from the printer.
 */
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "SettingsReaders.h"
#include "TempFile.h"
#include "TraceScope.h"
#include <cstdio>
#include <cstdlib>

namespace {

typedef WCHAR CCmdLineParams::*TextMember;

enum class OptionKind
{
    Text,        // written when not empty
    Switch,      // written when not zero
    SwitchIfOne, // written when equal to 1
    Window,      // a window handle as a decimal number, written when not null
    FileName,    // /FU: command line only
    Origin,      // /EF: command line only
};

// Text and FileName entries point at a text member, and Switch, SwitchIfOne and Origin entries at
// a number member. Window points at neither, since it stands for m_hWnd; Reset clears members
// through these pointers.
struct OptionEntry
{
    LPCWSTR key;
    OptionKind kind;
    WCHAR (CCmdLineParams::*text)[kCmdValueChars];
    int CCmdLineParams::*number;
};

// In the order in which Write puts the lines.
const OptionEntry kOptions[] = {
    {L"P", OptionKind::Text, &CCmdLineParams::m_szPrinterName, nullptr},
    {L"D", OptionKind::Text, &CCmdLineParams::m_szDriverName, nullptr},
    {L"O", OptionKind::Text, &CCmdLineParams::m_szPortName, nullptr},
    {L"M", OptionKind::Text, &CCmdLineParams::m_szModelID, nullptr},
    {L"J", OptionKind::Text, &CCmdLineParams::m_szJ, nullptr},
    {L"S", OptionKind::Switch, nullptr, &CCmdLineParams::m_fS},
    {L"R", OptionKind::Switch, nullptr, &CCmdLineParams::m_fRemove},
    {L"E", OptionKind::Switch, nullptr, &CCmdLineParams::m_fE},
    {L"U", OptionKind::Switch, nullptr, &CCmdLineParams::m_fU},
    {L"C", OptionKind::Switch, nullptr, &CCmdLineParams::m_fC},
    {L"TVM", OptionKind::Text, &CCmdLineParams::m_szTVM, nullptr},
    {L"I", OptionKind::Switch, nullptr, &CCmdLineParams::m_fIconInstall},
    {L"HWND", OptionKind::Window, nullptr, nullptr},
    {L"SPL", OptionKind::Switch, nullptr, &CCmdLineParams::m_fSPL},
    {L"DP", OptionKind::SwitchIfOne, nullptr, &CCmdLineParams::m_fDP},
    {L"A", OptionKind::SwitchIfOne, nullptr, &CCmdLineParams::m_fA},
    {L"T", OptionKind::Text, &CCmdLineParams::m_szT, nullptr},
    {L"L", OptionKind::Text, &CCmdLineParams::m_szL, nullptr},
    {L"N", OptionKind::Text, &CCmdLineParams::m_szN, nullptr},
    {L"IC", OptionKind::Text, &CCmdLineParams::m_szIC, nullptr},
    {L"CN", OptionKind::Text, &CCmdLineParams::m_szCN, nullptr},
    {L"ASMRT", OptionKind::SwitchIfOne, nullptr, &CCmdLineParams::m_fASMRT},
    {L"TC", OptionKind::Text, &CCmdLineParams::m_szTC, nullptr},
    {L"PPOP", OptionKind::SwitchIfOne, nullptr, &CCmdLineParams::m_fPPOP},
    {L"X", OptionKind::Text, &CCmdLineParams::m_szX, nullptr},
    {L"PS", OptionKind::Text, &CCmdLineParams::m_szPS, nullptr},
    {L"BSR", OptionKind::SwitchIfOne, nullptr, &CCmdLineParams::m_fBSR},
    {L"RP", OptionKind::Text, &CCmdLineParams::m_szRP, nullptr},
    {L"TD", OptionKind::SwitchIfOne, nullptr, &CCmdLineParams::m_fTD},
    {L"FU", OptionKind::FileName, &CCmdLineParams::m_szArgFile, nullptr},
    {L"EF", OptionKind::Origin, nullptr, &CCmdLineParams::m_IconFrom},
};

// Declared lengths above this are refused outright.
const ULONGLONG kMaxDeclaredLength = 0x7FFFFFFE;

bool SameKey(LPCWSTR left, LPCWSTR right)
{
    return CompareStringOrdinal(left, -1, right, -1, TRUE) == CSTR_EQUAL;
}

bool IsDigit(WCHAR ch)
{
    return ch >= L'0' && ch <= L'9';
}

// A key runs from after the slash up to one of these, so "/N12 "x"" has key N and "/P"x"" has key
// P.
bool IsKeyEnd(WCHAR ch)
{
    return IsDigit(ch) || ch == L'"' || ch == L'/' || ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

// A digit or quote that ends a key starts the length or the value.
bool IsPassedOver(WCHAR ch)
{
    return ch == L'/' || ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

// A value the reader would cut without its length: it would end at the quote
// or line end, and what follows could be read as further options.
bool NeedsLength(LPCWSTR value)
{
    // A value a"b needs a length and is written as /P3 "a"b"; without it the reader would end the
    // value at the inner quote.
    for (; *value; ++value) {
        if (*value == L'"' || *value == L'\n')
            return true;
    }
    return false;
}

// Copies text into a kCmdValueChars buffer; false, leaving it as it was, when
// it does not fit. Null copies an empty text.
bool SetText(LPWSTR out, LPCWSTR text)
{
    if (!text)
        text = L"";
    if (lstrlenW(text) >= kCmdValueChars)
        return false;
    lstrcpyW(out, text);
    return true;
}

// folder + name (no separator added: the folder ends in one) into a
// kPathChars buffer; false when it does not fit.
bool FolderPlusName(LPWSTR out, LPCWSTR folder, LPCWSTR name)
{
    if (lstrlenW(folder) + lstrlenW(name) >= kPathChars)
        return false;
    lstrcpyW(out, folder);
    lstrcatW(out, name);
    return true;
}

struct Token
{
    int keyStart = 0;
    int keyLength = 0;
    int valueStart = 0;
    int valueLength = 0; // 0 for a switch
    bool fits = true;    // the value (or declared length) fits a buffer
};

// Walks the tokens of a text in order. Every read stays within the text's
// length; the text need not be terminated and may hold null characters.
class CTokenWalker
{
public:
    CTokenWalker(LPCWSTR text, int length) : m_text(text), m_length(length) {}

    // Scans from the current position to the next slash outside quotes and reads the token there;
    // false once the text is used up. A slash inside a counted quoted stretch between tokens does
    // not start a token.
    bool Next(Token& token)
    {
        while (m_pos < m_length) {
            const WCHAR ch = m_text[m_pos];
            if (ch == L'/' && !m_inQuotes) {
                Read(token);
                return true;
            }
            // A value without length never crosses a line end, so an
            // unclosed quote does not swallow the lines after it.
            if (ch == L'\n')
                m_inQuotes = false;
            else if (ch == L'"' && m_quotesCount)
                m_inQuotes = !m_inQuotes;
            ++m_pos;
        }
        return false;
    }

private:
    void Read(Token& token)
    {
        token = Token();
        int at = m_pos + 1;
        token.keyStart = at;
        while (at < m_length && !IsKeyEnd(m_text[at]))
            ++at;
        token.keyLength = at - token.keyStart;
        if (at < m_length && IsPassedOver(m_text[at]))
            ++at;
        ULONGLONG declared = 0;
        // Every digit before the quote adds to the declared length and other characters are
        // skipped, so "/N1 2 "x..."" declares 12. Growth stops once past kMaxDeclaredLength, so
        // the number cannot overflow and is refused below.
        for (; at < m_length && m_text[at] != L'"' && m_text[at] != L'/' && m_text[at] != L'\n'; ++at) {
            if (IsDigit(m_text[at]) && declared <= kMaxDeclaredLength)
                declared = declared * 10 + (m_text[at] - L'0');
        }
        m_quotesCount = true;
        m_inQuotes = false;
        // No quote after the key: "/S /R" gives switch S and resumes at the slash of R.
        if (at >= m_length || m_text[at] != L'"') {
            // A switch (a length without a quoted value counts as one).
            m_pos = at;
            return;
        }
        const int start = at + 1;
        token.valueStart = start;
        if (declared > 0) {
            // Quotes up to the next token are not counted: the closing quote
            // of this value is not an opening one.
            m_quotesCount = false;
            // A refused length ends the whole walk with fits false, so GetToken and ParseTokens
            // stop at this token.
            if (declared > kMaxDeclaredLength) {
                token.fits = false;
                m_pos = m_length;
                return;
            }
            const int length = static_cast<int>(declared);
            token.fits = length < kCmdValueChars;
            // For "/N5 "ab"" at the text's end, the declared 5 exceeds the 3 characters left, so
            // the token keeps an empty value and the walk ends.
            if (length > m_length - start) {
                // The text ends inside the value: no value.
                m_pos = m_length;
                return;
            }
            token.valueLength = length;
            m_pos = start + length;
            return;
        }
        // Without a length, the value ends at the first quote or line end. For "/P "ab"" the value
        // is ab and the walk resumes after the quote; an unclosed value stops before the line end.
        int end = start;
        while (end < m_length && m_text[end] != L'"' && m_text[end] != L'\n')
            ++end;
        token.valueLength = end - start;
        token.fits = token.valueLength < kCmdValueChars;
        m_pos = end < m_length && m_text[end] == L'"' ? end + 1 : end;
    }

    LPCWSTR m_text; // not owned
    int m_length;
    int m_pos = 0;
    bool m_inQuotes = false;
    bool m_quotesCount = true;
};

// Key and value of a token that fits into kCmdValueChars buffers; an overlong
// key comes out empty.
void CopyToken(LPCWSTR text, const Token& token, LPWSTR key, LPWSTR value)
{
    // Keys longer than kCmdKeyMaxChars become empty and match no option. The value is copied
    // whole, so token.fits must hold.
    const int keyLength = token.keyLength <= kCmdKeyMaxChars ? token.keyLength : 0;
    CopyMemory(key, text + token.keyStart, keyLength * sizeof(WCHAR));
    key[keyLength] = L'\0';
    CopyMemory(value, text + token.valueStart, token.valueLength * sizeof(WCHAR));
    value[token.valueLength] = L'\0';
}

} // namespace

CCmdLineParams::CCmdLineParams()
{
    Reset();
}

// Clears m_str, the temp folder, the argument file name, the window and every member named in
// kOptions, including m_szArgFile through its /FU entry.
void CCmdLineParams::Reset()
{
    m_str.Empty();
    m_szTempPath[0] = L'\0';
    m_szArgFileName[0] = L'\0';
    m_hWnd = nullptr;
    for (const OptionEntry& entry : kOptions) {
        if (entry.text)
            (this->*entry.text)[0] = L'\0';
        if (entry.number)
            this->*entry.number = 0;
    }
}

// GetTempFileNameW with unique number 0 creates an empty file in the temp folder. Only the name
// after the last slash or backslash is kept, and the created file is deleted again when that name
// does not fit.
bool CCmdLineParams::MakeTempName()
{
    CTraceScope trace(L"CCmdLineParams::MakeTempName");
    m_szArgFileName[0] = L'\0';
    GetTempFolder(m_szTempPath);
    WCHAR path[kPathChars];
    if (!GetTempFileNameW(m_szTempPath, kTempFilePrefix, 0, path)) {
        trace.Write(L"GetTempFileName error %u\n", GetLastError());
        return false;
    }
    LPCWSTR name = path;
    for (LPCWSTR at = path; *at; ++at) {
        if (*at == L'\\' || *at == L'/')
            name = at + 1;
    }
    if (!SetText(m_szArgFileName, name)) {
        DeleteFileW(path);
        return false;
    }
    trace.Write(L"%s\n", path);
    return true;
}

// Returns 1 when the file was written. On any failure the created file is deleted and its name
// cleared; members set before a failing SetText keep their new texts.
int CCmdLineParams::WriteArgFile(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR driver)
{
    CTraceScope trace(L"CCmdLineParams::WriteArgFile");
    if (!MakeTempName())
        return 0;
    const bool set = SetText(m_szPrinterName, printer) && SetText(m_szPortName, port) &&
                     SetText(m_szModelID, modelId) && SetText(m_szDriverName, driver);
    if (set && Write())
        return 1;
    WCHAR path[kPathChars];
    if (FolderPlusName(path, m_szTempPath, m_szArgFileName))
        DeleteFileW(path);
    m_szArgFileName[0] = L'\0';
    trace.Write(L"not written\n");
    return 0;
}

// blank puts a space between the key (or length) and the quote. Both forms read back alike, since
// the reader passes over one space and otherwise ends the key at a digit or quote. The length is
// lstrlenW of the value, which Read counts in characters.
CWideString FormatCmdOption(LPCWSTR key, LPCWSTR value, bool blank)
{
    if (!value)
        value = L"";
    CWideString option;
    if (NeedsLength(value))
        option.Format(blank ? L"/%s%d \"%s\"" : L"/%s%d\"%s\"", key, lstrlenW(value), value);
    else
        option.Format(blank ? L"/%s \"%s\"" : L"/%s\"%s\"", key, value);
    return option;
}

// Writes raw UTF-16 characters, one line per set option, with no byte order mark; Parse reads the
// content back as WCHARs. FileName and Origin entries are never written.
bool CCmdLineParams::Write()
{
    CTraceScope trace(L"CCmdLineParams::Write");
    WCHAR path[kPathChars];
    if (!m_szArgFileName[0] || !FolderPlusName(path, m_szTempPath, m_szArgFileName))
        return false;
    FILE* file = _wfopen(path, L"wb");
    if (!file)
        return false;
    bool ok = true;
    for (const OptionEntry& entry : kOptions) {
        CWideString line;
        switch (entry.kind) {
        case OptionKind::Text: {
            LPCWSTR value = this->*entry.text;
            if (!*value)
                continue;
            line = FormatCmdOption(entry.key, value) + L"\n";
            break;
        }
        case OptionKind::Switch:
            if (this->*entry.number == 0)
                continue;
            line.Format(L"/%s\n", entry.key);
            break;
        case OptionKind::SwitchIfOne:
            if (this->*entry.number != 1)
                continue;
            line.Format(L"/%s\n", entry.key);
            break;
        case OptionKind::Window: {
            if (!m_hWnd)
                continue;
            WCHAR number[24];
            _ui64tow(reinterpret_cast<UINT_PTR>(m_hWnd), number, 10);
            line.Format(L"/%s \"%s\"\n", entry.key, number);
            break;
        }
        case OptionKind::FileName:
        case OptionKind::Origin:
            continue;
        }
        const int length = line.GetLength();
        // An empty line, or one of kCmdLineChars or more, stops the writing and the result is
        // false; lines written before it stay in the file.
        if (length == 0 || length >= kCmdLineChars) {
            trace.Write(L"line of /%s too long\n", entry.key);
            ok = false;
            break;
        }
        if (fwrite(static_cast<LPCWSTR>(line), sizeof(WCHAR), length, file) != static_cast<size_t>(length)) {
            ok = false;
            break;
        }
    }
    if (fclose(file) != 0)
        ok = false;
    return ok;
}

// Tries the name first as a path of its own, then inside the temp folder. In both places only a
// file that CTempFile::IsOwnTempFile accepts is deleted.
bool CCmdLineParams::DeleteArgFile(LPCWSTR fileName)
{
    CTraceScope trace(L"CCmdLineParams::DeleteArgFile");
    if (!fileName || !*fileName)
        return false;
    if (FileExists(fileName) && CTempFile::IsOwnTempFile(fileName))
        return DeleteFileW(fileName) != FALSE;
    if (!m_szTempPath[0])
        GetTempFolder(m_szTempPath);
    WCHAR path[kPathChars];
    if (FolderPlusName(path, m_szTempPath, fileName) && FileExists(path) && CTempFile::IsOwnTempFile(path))
        return DeleteFileW(path) != FALSE;
    trace.Write(L"not deleted : %s\n", fileName);
    return false;
}

// Walks m_str afresh on each call. Returns the value's length (0 for a switch), or -1 for a
// negative index, an index past the last token, or a token that does not fit; key and value stay
// empty then.
int CCmdLineParams::GetToken(int index, LPWSTR key, LPWSTR value) const
{
    key[0] = L'\0';
    value[0] = L'\0';
    if (index < 0)
        return -1;
    LPCWSTR text = m_str;
    CTokenWalker walker(text, m_str.GetLength());
    Token token;
    for (int at = 0; walker.Next(token); ++at) {
        if (at != index)
            continue;
        if (!token.fits)
            return -1;
        CopyToken(text, token, key, value);
        return token.valueLength;
    }
    return -1;
}

void CCmdLineParams::ParseOption(LPCWSTR key, LPCWSTR value)
{
    if (!key || !*key)
        return;
    if (!value)
        value = L"";
    // Unknown keys are ignored, and only the first entry with a matching key is used.
    for (const OptionEntry& entry : kOptions) {
        if (!SameKey(key, entry.key))
            continue;
        switch (entry.kind) {
        case OptionKind::Text:
        case OptionKind::FileName:
            // An overlong value is ignored, and the member keeps its earlier text.
            SetText(this->*entry.text, value);
            break;
        case OptionKind::Switch:
        case OptionKind::SwitchIfOne:
            this->*entry.number = 1;
            break;
        case OptionKind::Window:
            m_hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wcstoui64(value, nullptr, 10)));
            break;
        case OptionKind::Origin:
            if (SameKey(value, L"HKCU"))
                m_IconFrom = 1;
            else if (SameKey(value, L"HKLM"))
                m_IconFrom = 2;
            break;
        }
        return;
    }
}

void CCmdLineParams::ParseTokens(bool followFile)
{
    LPCWSTR text = m_str;
    CTokenWalker walker(text, m_str.GetLength());
    Token token;
    WCHAR key[kCmdValueChars], value[kCmdValueChars];
    // Stops at the first token that does not fit, so options after it are not read.
    while (walker.Next(token) && token.fits) {
        CopyToken(text, token, key, value);
        // /FU inside the argument file is skipped, so one file cannot lead to another.
        if (!followFile && SameKey(key, L"FU"))
            continue;
        ParseOption(key, value);
    }
}

// Options accumulate over the members' current values, since Reset is not called here. Returns 0
// only when /FU names a file that cannot be read; m_str then still holds the command line.
int CCmdLineParams::Parse()
{
    CTraceScope trace(L"CCmdLineParams::Parse");
    m_szArgFile[0] = L'\0';
    ParseTokens(true);
    if (m_szArgFile[0]) {
        trace.Write(L"/FU %s\n", m_szArgFile);
        CTempFile file;
        const BYTE* content = nullptr;
        bool read = file.Read(m_szArgFile, &content);
        if (!read) {
            // A name that cannot be read as given is tried inside the temp folder, where
            // WriteArgFile puts its files.
            if (!m_szTempPath[0])
                GetTempFolder(m_szTempPath);
            WCHAR path[kPathChars];
            read = FolderPlusName(path, m_szTempPath, m_szArgFile) && file.Read(path, &content);
        }
        if (!read) {
            trace.Write(L"argument file not read\n");
            return 0;
        }
        // The file's bytes become m_str as WCHARs, and an odd last byte is dropped; from here on,
        // GetToken walks the file's text.
        m_str.AssignChars(reinterpret_cast<LPCWSTR>(content), static_cast<int>(file.GetContentSize() / sizeof(WCHAR)));
        ParseTokens(false);
        // An /EF origin set by the command line or by the file keeps the file from being deleted
        // below.
        file.Close();
        // Only a file this system wrote is deleted: the name came from a
        // command line, which anyone can write.
        if (m_IconFrom == 0 && CTempFile::IsOwnTempFile(file.GetName()))
            file.Delete();
    }
    FillDriverAndPort();
    FillModelId();
    return 1;
}

void CCmdLineParams::FillDriverAndPort()
{
    // Runs only for a named printer that is missing its driver or port. Each non-empty answer
    // replaces its member, even one that was already set.
    if ((m_szDriverName[0] && m_szPortName[0]) || !m_szPrinterName[0])
        return;
    WCHAR driver[kPathChars] = L"", port[kPathChars] = L"";
    GetPrinterDriverAndPort(m_szPrinterName, driver, port);
    if (driver[0])
        lstrcpyW(m_szDriverName, driver);
    if (port[0])
        lstrcpyW(m_szPortName, port);
}

void CCmdLineParams::FillModelId()
{
    // Needs a driver, so it runs after FillDriverAndPort; an overlong model ID is not stored.
    if (m_szModelID[0] || !m_szDriverName[0])
        return;
    WCHAR modelId[kPathChars];
    if (GetDriverModelId(m_szPrinterName, m_szDriverName, modelId))
        SetText(m_szModelID, modelId);
}

// Like FormatCmdOption, with the space always written and a null key written as none. For key N
// and value a"b it gives /N3 "a"b".
CWideString FormatArgToken(LPCWSTR key, LPCWSTR value)
{
    if (!value)
        value = L"";
    CWideString token;
    if (NeedsLength(value))
        token.Format(L"/%s%d \"%s\"", key ? key : L"", lstrlenW(value), value);
    else
        token.Format(L"/%s \"%s\"", key ? key : L"", value);
    return token;
}
