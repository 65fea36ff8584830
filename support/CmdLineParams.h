#pragma once
// Options handed to started programs on the command line or in an argument
// file named there with /FU. One token format serves both:
//
//   /KEY[length] "value"     or     /SWITCH
//
// A token starts with '/' outside double quotes. The key runs up to the
// first digit, '"', '/', blank, tab, CR or LF and is compared without regard
// to case; a '/', blank, tab, CR or LF that ends it is passed over, so a
// switch needs a blank or line end before the next token ("/R/I" is R
// alone). Digits between the key and the next '"', '/' or LF form an optional
// length; other characters there are skipped. With a length n the value is
// exactly the n characters after the opening quote (quotes, slashes and line
// ends included); without one it runs to the next quote or line end. Values
// hold at most kCmdValueChars - 1 characters; text between tokens is skipped.
//
// Argument files are UTF-16LE without byte-order mark, one token per line,
// each ended by LF alone. The writer uses the length form for every value
// that holds a quote or a line end, so no value can end early and pass its
// tail off as further options.
#include "WideString.h"

// Characters of a key or value buffer, terminator included.
constexpr int kCmdValueChars = MAX_PATH;
// Longest key; a longer one is reported as an empty key, which no option has.
constexpr int kCmdKeyMaxChars = 79;
// Characters of one written line, terminator included.
constexpr int kCmdLineChars = 276;

// One option as the writer puts it: "/KEY "value"", or "/KEY<length> "value""
// when the value holds a quote or a line end (a reader would end it there and
// take the rest for further options). blank false leaves out the blank
// between the key and the quote. No line end. A null value counts as empty.
CWideString FormatCmdOption(LPCWSTR key, LPCWSTR value, bool blank = true);

// The command text being parsed is the holder's string (m_str).
class CCmdLineParams : public CStringHolder
{
public:
    CCmdLineParams();

    // Empties every text and zeroes every number.
    void Reset();

    // Writer side (the monitor library).

    // A new unique file in the temporary folder (GetTempPathW, ".\" when that
    // fails; prefix "T_S", created empty); keeps the folder and the bare file
    // name. False on failure.
    bool MakeTempName();
    // MakeTempName, sets P, O, M and D (each may be null or empty), then
    // Write. 1 on success; 0 when no file could be made or a name does not
    // fit, or when the write fails (the file is then deleted). The caller puts
    // /FU and m_szArgFileName on the command line.
    int WriteArgFile(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, LPCWSTR driver = nullptr);
    // Writes the set options, one line each in the table order of the keys,
    // into the temporary folder + m_szArgFileName. False when the path does
    // not fit, the file cannot be opened, a line would exceed kCmdLineChars
    // or a write fails; the caller then deletes the file.
    bool Write();
    // Deletes an argument file this system wrote (CTempFile::IsOwnTempFile):
    // the name as given when that file exists, else the temporary folder +
    // the name. False when neither is such a file or it cannot be deleted.
    bool DeleteArgFile(LPCWSTR fileName);

    // Reader side (the tray program).

    // Stores every token of the command text; when /FU named a file, reads
    // it (as named, else from the temporary folder), parses its content the
    // same way (a /FU in it is not followed; options it sets again replace
    // those of the command line), and, unless an origin (/EF) was given,
    // deletes it when it is an argument file this system wrote. Then
    // FillDriverAndPort and FillModelId. 1 on success; 0 when the named file
    // cannot be read (nothing filled in).
    int Parse();
    // The index-th token (from 0) of the command text: key and value into
    // buffers of kCmdValueChars. Returns the value's length (0 for a switch
    // or an empty value); -1, with both outputs empty, when there is no such
    // token or its value (or declared length) exceeds kCmdValueChars - 1.
    int GetToken(int index, LPWSTR key, LPWSTR value) const;
    // Stores one token by key; unknown and empty keys are ignored, and so is
    // the value of a switch.
    void ParseOption(LPCWSTR key, LPCWSTR value);
    // When driver or port is empty and the printer is named: the names the
    // spooler gives for the printer (a name it does not give stays as it was).
    void FillDriverAndPort();
    // When the model ID is empty and the driver is named: the driver value
    // "ModelID" (read by printer when one is named).
    void FillModelId();

    WCHAR m_szTempPath[kCmdValueChars]; // temporary folder, with its trailing backslash
    int m_fRemove;                      // /R: close the running tray instance
    int m_fS;
    int m_fE;
    int m_fC;
    int m_fU;
    WCHAR m_szPrinterName[kCmdValueChars]; // /P
    WCHAR m_szDriverName[kCmdValueChars];  // /D
    WCHAR m_szPortName[kCmdValueChars];    // /O
    WCHAR m_szModelID[kCmdValueChars];     // /M
    WCHAR m_szArgFile[kCmdValueChars];     // /FU: the argument file to read
    WCHAR m_szArgFileName[kCmdValueChars]; // bare name of the file MakeTempName made
    WCHAR m_szJ[kCmdValueChars];
    WCHAR m_szTVM[kCmdValueChars];
    int m_fIconInstall; // /I
    int m_IconFrom;     // /EF: 1 "HKCU", 2 "HKLM"; non-zero keeps the argument file
    int m_fSPL;
    HWND m_hWnd; // /HWND, a decimal number; not owned
    int m_fDP;
    int m_fA;
    WCHAR m_szT[kCmdValueChars];
    WCHAR m_szL[kCmdValueChars];
    WCHAR m_szN[kCmdValueChars];
    WCHAR m_szIC[kCmdValueChars];
    WCHAR m_szCN[kCmdValueChars];
    int m_fASMRT;
    WCHAR m_szTC[kCmdValueChars];
    int m_fPPOP;
    WCHAR m_szX[kCmdValueChars];
    WCHAR m_szPS[kCmdValueChars];
    int m_fBSR;
    WCHAR m_szRP[kCmdValueChars];
    int m_fTD;

private:
    // Stores the tokens of the command text; /FU only when followFile.
    void ParseTokens(bool followFile);
};

// One text token of an argument file without its line end: "/KEY \"value\"",
// or "/KEY<length> \"value\"" when the value holds a quote or a line end (as
// CCmdLineParams::Write writes it). Null counts as empty.
CWideString FormatArgToken(LPCWSTR key, LPCWSTR value);
