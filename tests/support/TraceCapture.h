#pragma once
// Switches the trace log on for a test and sends it to a folder of the
// test's own (standing in for the common application data folder); gives
// back the lines written.
#include "AppDataFolder.h"
#include <windows.h>
#include <string>
#include <vector>

class CTraceCapture
{
public:
    // name: unique among the test programs running at the same time.
    explicit CTraceCapture(const std::wstring& name);
    ~CTraceCapture();
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;

    void Clear() const;
    // The lines' texts, without their time prefix and indentation.
    std::vector<std::wstring> Lines() const;
    // The lines that contain the text.
    std::vector<std::wstring> LinesWith(const std::wstring& text) const;

private:
    CAppDataFolder m_folder;
    std::wstring m_root;
    std::wstring m_file;
};
