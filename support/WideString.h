#pragma once
// CWideString: reference-counted, copy-on-write UTF-16 string. The object is
// one pointer to the characters; a header block of three signed 64-bit fields
// (count, length, capacity) sits directly in front of them on the process heap.
// Every empty string points at one static empty value that is never written.
//
// Copies share a block; a block is copied before it is written while shared.
// Allocations are exact: only GetBuffer and Format leave spare capacity.
// A failed allocation leaves the string as it was (or empty) and never writes
// into the shared empty value. One object is used by one thread at a time;
// copies may live on several threads (the count is interlocked).
#include <windows.h>
#include <cstdarg>

// Module that LoadString reads when no module is passed: the calling
// thread's own when it has one (SetThreadStringModule), else the process's
// g_hStringModule; null means the process's main executable. The process's
// is set wherever a library loads a language resource library for all its
// threads; a window or check that runs on one thread gives that thread its
// own, so that threads serving other printers neither see it nor a module
// it frees.
extern HMODULE g_hStringModule;
void SetDefaultStringModule(HMODULE module);
HMODULE DefaultStringModule();
// Gives the calling thread a string module of its own (*module, read at each
// look-up; the caller keeps it valid until it replaces it), or none (null).
// Returns the one it replaces, for scopes that put it back.
const HMODULE* SetThreadStringModule(const HMODULE* module);

struct CWideStringData
{
    LONG64 nRefs;     // negative: locked, never shared (the empty value is -1)
    LONG64 nLength;   // characters, without the terminator
    LONG64 nCapacity; // characters the block holds, without the terminator

    WCHAR* Chars() { return reinterpret_cast<WCHAR*>(this + 1); }
};

class CWideString
{
public:
    CWideString();
    CWideString(const CWideString& source);
    // A value below 0x10000 is a string-resource id, loaded from the default
    // string module; a warning goes to the debugger output when it fails.
    CWideString(LPCWSTR text);
    // Converted from the system code page.
    CWideString(LPCSTR text);
    ~CWideString();

    CWideString& operator=(const CWideString& source);
    CWideString& operator=(LPCWSTR text);
    CWideString& operator=(LPCSTR text);
    CWideString& operator+=(const CWideString& text);
    CWideString& operator+=(LPCWSTR text);
    friend CWideString operator+(const CWideString& left, const CWideString& right);
    friend CWideString operator+(const CWideString& left, LPCWSTR right);

    operator LPCWSTR() const { return m_pchData; }
    int GetLength() const { return static_cast<int>(Data()->nLength); }
    bool IsEmpty() const { return Data()->nLength == 0; }

    // Drops this object's reference; the string becomes empty.
    void Release();
    void Empty();
    void AssignChars(LPCWSTR text, int count);
    void AppendChars(LPCWSTR text, int count);
    // Gives this object a block of its own before it writes; false when the
    // heap has none (the block then stays shared and must not be written).
    bool Unshare();

    // A writable buffer of at least minLength characters holding the text;
    // null when no block could be had. An empty string always gets a block
    // of its own (GetBuffer(0) too): the shared empty value is never handed
    // out for writing.
    LPWSTR GetBuffer(int minLength);
    // Takes the length from the terminator in the buffer (the argument is
    // ignored); a buffer filled without one is cut at its capacity.
    void ReleaseBuffer(int ignored = -1);

    // Negative starts and counts count as 0.
    CWideString Mid(int start) const;
    CWideString Mid(int start, int count) const;
    CWideString Left(int count) const;
    // The last character.
    CWideString Right() const;
    // Index of the last backslash, -1 when there is none.
    int ReverseFind() const;
    void TrimLeft();
    void TrimRight();

    // Windows conventions: %s is a wide text, %S and %hs a narrow one. When the
    // text does not fit the estimated size the string becomes empty.
    void Format(LPCWSTR format, ...);
    void Format(UINT formatId, ...);
    void FormatV(LPCWSTR format, va_list args);
    // The characters that formatting reserves for this format and these
    // arguments (the text is empty when it prints more); 0 for a null format.
    static LONG64 EstimateLength(LPCWSTR format, ...);

    // From the given module, or the default string module when null. True when
    // the text is not empty.
    BOOL LoadString(UINT id, HMODULE module = NULL);

private:
    CWideStringData* Data() const { return reinterpret_cast<CWideStringData*>(m_pchData) - 1; }
    bool IsEmptyValue() const;
    // Points this object, which holds no block, at a copy of the text.
    void CopyFrom(LPCWSTR text, LONG64 length);
    static CWideString Concat(LPCWSTR left, int leftLength, LPCWSTR right, int rightLength);

    WCHAR* m_pchData;
};

// Converts into a caller's buffer of `size` bytes in the system code page.
// Returns the bytes written including the terminator, or the bytes needed when
// `destination` is null. 0 when the text does not fit, is null, or size is 0:
// the buffer then holds an empty text (nothing is written when size is 0).
int WideToAnsi(LPSTR destination, LPCWSTR text, int size);

// Root of small objects that own one string.
class CStringHolder
{
public:
    CStringHolder() = default;
    virtual ~CStringHolder();

    CWideString m_str;
};
