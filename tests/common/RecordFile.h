#pragma once
// The record files of the test hosts (programs that run product code for a
// test in a process of their own): one UTF-8 line per event, appended.
#include <string>
#include <vector>

// Appends line and a line feed to the file at path (nothing when path is
// empty or the file cannot be opened).
void AppendRecordLine(const std::wstring& path, const std::wstring& line);

// The lines of a text (a record file, a program's output), each without its
// line end (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& text);
