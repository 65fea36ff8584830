#pragma once
// One copy of a wide text on the process heap.
#include <windows.h>

class CHeapString
{
public:
    CHeapString() = default;
    virtual ~CHeapString();
    CHeapString(const CHeapString&) = delete;
    CHeapString& operator=(const CHeapString&) = delete;

    // Replaces the held copy with a copy of text (null holds nothing). False
    // when the heap has no room; the object then holds nothing.
    bool Assign(LPCWSTR text);
    void Free();
    // The held text (owned by this object), null when none.
    LPCWSTR Get() const { return m_text; }

private:
    LPWSTR m_text = nullptr; // owned, process heap
};
