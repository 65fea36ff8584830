#pragma once
// A temporary hand-over file: written by a program of the system for a
// program it starts, or read by the started program. Names are made by
// GetTempFileNameW with the prefix "T_S" in the user's temporary folder.
// The destructor closes the file and frees the buffers; it never deletes
// the file (the started program does).
#include "HeapString.h"
#include "UniqueHandle.h"
#include <windows.h>

// Prefix of the temporary files the system writes.
extern const wchar_t kTempFilePrefix[];
// Largest file CTempFile::Read takes; argument files are a few lines.
constexpr DWORD kTempFileMaxBytes = 1024 * 1024;

// The user's temporary folder (GetTempPathW, with its trailing backslash)
// into a kPathChars buffer; ".\" when it cannot be had.
void GetTempFolder(LPWSTR folder);

class CTempFile
{
public:
    CTempFile() = default;
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    // A new unique file (created empty) in the temporary folder, its full
    // path kept as the name. False, holding no name, on failure.
    bool CreateName();
    // Writes the buffer into a new file (CreateName), then closes it so the
    // started program can open it. Nothing, and false, for 0 bytes. A failed
    // write deletes the file and frees the name. *written (may be null) gets
    // the bytes written.
    bool Write(const void* buffer, DWORD bytes, DWORD* written);
    // Reads the whole file into a zero-filled block of its size + 2 bytes,
    // which *content (may be null) then points at (owned by this object; the
    // two extra zero bytes end the text). The file stays open, sharing
    // reading only, until Close. False, holding nothing, when it cannot be
    // opened, is larger than kTempFileMaxBytes or reads short.
    bool Read(LPCWSTR fileName, const BYTE** content);

    void Close();
    // Closes, then deletes the named file when it exists; true when it was
    // deleted.
    bool Delete();
    // Frees name and block.
    void FreeBuffers();
    // Close and FreeBuffers.
    void Cleanup();

    // The full path (owned), null when none.
    LPCWSTR GetName() const { return m_name.Get(); }
    // Bytes of the file read (the block holds two more), 0 when none.
    DWORD GetContentSize() const { return m_cbBuffer >= 2 ? m_cbBuffer - 2 : 0; }
    // INVALID_HANDLE_VALUE when no file is open.
    HANDLE GetHandle() const { return m_hFile ? m_hFile.Get() : INVALID_HANDLE_VALUE; }

    // True for a file this system writes: a file named "T_S", one to eight
    // hexadecimal digits and ".tmp" directly in the user's temporary folder
    // (the folder compared after full and long path forms, case ignored).
    // Only such files are deleted on the word of a command line.
    static bool IsOwnTempFile(LPCWSTR path);

private:
    bool SetName(LPCWSTR path);

    BYTE* Buffer() const { return static_cast<BYTE*>(m_buffer.Get()); }

    CKernelHandle m_hFile;
    int m_cchName = 0;      // characters of the name
    CHeapString m_name;     // the full path
    CGlobalMemory m_buffer; // the content (GPTR: a pointer too)
    DWORD m_cbBuffer = 0;   // bytes of the block
};
