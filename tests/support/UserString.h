#pragma once
// A per-user string value that a test sets or deletes, given back as it was
// when the object ends.
#include <windows.h>
#include <string>

class CUserString
{
public:
    CUserString(LPCWSTR key, LPCWSTR name);
    ~CUserString();
    CUserString(const CUserString&) = delete;
    CUserString& operator=(const CUserString&) = delete;

    // Sets the value; null deletes it.
    void Set(LPCWSTR value);

private:
    std::wstring m_key, m_name, m_old;
    bool m_had = false;
};
