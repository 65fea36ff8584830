#pragma once
// Driver values from the driver's install script: the [Install] section names
// machine-wide keys (REGPATH) and the values the installer enters under them
// (REGENTER). Every driver value is answered from that file rather than from
// the registry. Nothing is kept between operations: a look-up finds the script
// through the spooler, parses it into a table, answers and drops the table; an
// operation that reads several values holds one CInstallScriptValues for them.
#include "HandleHolder.h"
#include "PtrList.h"
#include "WideString.h"

// Longest install-script file name the driver data file may give.
constexpr int kInstallScriptNameMax = 63;
// Key of the driver data file's "User Mode Printer Driver Information" that
// names the install script.
extern const wchar_t kInstallScriptKey[];

// "REGPATH=name,"HKEY_LOCAL_MACHINE\<keyPath>""
struct RegPathEntry
{
    CWideString name;
    CWideString keyPath; // below HKEY_LOCAL_MACHINE, without the root
};

// "REGENTER=pathName,"valueName",data[,kinds...]"
struct RegEnterEntry
{
    CWideString pathName;
    CWideString valueName;
    DWORD type = REG_SZ; // REG_SZ or REG_DWORD
    CWideString text;    // REG_SZ
    LONG number = 0;     // REG_DWORD
};

// The two lists of one script, each guarded by its own mutex. Owns its entries.
class CInstallScriptTable
{
public:
    CInstallScriptTable();
    virtual ~CInstallScriptTable();
    CInstallScriptTable(const CInstallScriptTable&) = delete;
    CInstallScriptTable& operator=(const CInstallScriptTable&) = delete;

    void Empty();
    // Take the entry over (it is deleted when it cannot be appended).
    bool AddRegPath(RegPathEntry* entry);
    // An entry for the same REGPATH name and value name (compared exactly) as
    // the last one replaces it, so a line repeated directly after itself wins.
    bool AddRegEnter(RegEnterEntry* entry);
    int RegPathCount();
    int RegEnterCount();
    // The first entry of the key path (case ignored); owned by the table, null
    // when there is none.
    const RegPathEntry* FindRegPath(LPCWSTR keyPath);
    // The first entry of that REGPATH name and value name (case ignored).
    const RegEnterEntry* FindRegEnter(LPCWSTR pathName, LPCWSTR valueName);

private:
    CPtrList m_regPaths;
    CMutexHolder m_regPathLock;
    CPtrList m_regEnters;
    CMutexHolder m_regEnterLock;
};

// Reads an install script line by line. The file is taken as ASCII: each byte
// becomes one character by sign extension. ';' starts a comment anywhere on a
// line (inside quotes too); lines are trimmed and empty ones skipped.
class CInstallScriptReader
{
public:
    // The whole file; false when it cannot be read or is empty.
    bool Load(LPCWSTR path);
    // Moves to the line after "[section]" (case ignored); false when absent.
    bool FindSection(LPCWSTR section);
    // The value of the next "key=value" line of the section whose key matches
    // (case ignored) and whose key and value are not empty; false at the end
    // of the section.
    bool NextValue(LPCWSTR key, CWideString& value);

private:
    bool NextLine(CWideString& line);

    CWideString m_text;
    int m_position = 0;
};

// Splits a value into its comma-separated fields, each trimmed. Commas inside
// double quotes belong to the field, which keeps its quotes; two adjacent
// double quotes inside stand for one.
int SplitInstallScriptFields(LPCWSTR value, CWideString* fields, int maxFields);
// The text between the quotes of a field that begins and ends with one; empty
// for any other field.
CWideString UnquoteField(const CWideString& field);

// The install script's path into a kPathChars buffer: the driver data file's
// "SADatI" (a plain file name) joined to the driver folder, which must be an
// absolute path. False, leaving it empty, when there is none.
bool GetInstallScriptPath(LPCWSTR printer, LPWSTR path);
bool GetInstallScriptPathByDriver(LPCWSTR driver, LPWSTR path);

// Fill the table from the printer's or driver's install script; true only
// when both lists have entries (otherwise both are left empty).
bool LoadInstallScriptByPrinter(CInstallScriptTable& table, LPCWSTR printer);
bool LoadInstallScriptByDriver(CInstallScriptTable& table, LPCWSTR driver);

// The value's text (empty when absent or a number) and number (-1 when
// absent or a text). keyPath is below HKEY_LOCAL_MACHINE without the root.
CWideString LookupStringValue(CInstallScriptTable& table, LPCWSTR keyPath, LPCWSTR valueName);
LONG LookupDwordValue(CInstallScriptTable& table, LPCWSTR keyPath, LPCWSTR valueName);

// Install-script files this process has read so far (for tests: how often an
// operation reads the script).
LONG GetInstallScriptReadCount();

// The install script of one printer (or driver), read at the first look-up
// and kept for the next ones: an operation that reads several driver values
// holds one for them, and the next operation makes a new one, so a script
// changed meanwhile is seen then. Answers as InstallScriptGetString and
// InstallScriptGetDword. Not copyable.
class CInstallScriptValues
{
public:
    // The script of the installed driver named name (byDriver) or of the
    // printer named name.
    CInstallScriptValues(LPCWSTR name, bool byDriver);
    CInstallScriptValues(const CInstallScriptValues&) = delete;
    CInstallScriptValues& operator=(const CInstallScriptValues&) = delete;

    // Empty or -1 when absent, of the other type, or when the name, the key
    // path or the value name is empty.
    CWideString GetString(LPCWSTR keyPath, LPCWSTR valueName);
    LONG GetDword(LPCWSTR keyPath, LPCWSTR valueName);

private:
    // Reads the script once; false when it gives no table or an argument is
    // empty.
    bool Ready(LPCWSTR keyPath, LPCWSTR valueName);

    CWideString m_strName;
    bool m_bByDriver;
    bool m_bRead = false;   // the script was read (or could not be)
    bool m_bLoaded = false; // and gave a table
    CInstallScriptTable m_table;
};

// One value from the printer's (or driver's) install script: empty or -1 when
// absent, of the other type, or when an argument is empty.
CWideString InstallScriptGetString(LPCWSTR printer, LPCWSTR keyPath, LPCWSTR valueName);
LONG InstallScriptGetDword(LPCWSTR printer, LPCWSTR keyPath, LPCWSTR valueName);
CWideString InstallScriptGetStringByDriver(LPCWSTR driver, LPCWSTR keyPath, LPCWSTR valueName);
LONG InstallScriptGetDwordByDriver(LPCWSTR driver, LPCWSTR keyPath, LPCWSTR valueName);
