/*
 * Appends UTF-8 event lines to record files and splits text back into lines.
 */
#include "RecordFile.h"
#include <windows.h>
#include <cstdio>
#include <sstream>

void AppendRecordLine(const std::wstring& path, const std::wstring& line)
{
    if (path.empty())
        return;
    FILE* file = _wfopen(path.c_str(), L"ab");
    if (!file)
        return;
    // With -1 the size includes the terminating null, which the resize drops before the line feed;
    // mode "ab" keeps that feed a lone LF.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    text += "\n";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
