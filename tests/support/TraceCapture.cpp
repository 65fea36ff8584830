/*
 * Points the trace log at a test's own folder and reads its lines back. The constructor builds the
 * two subfolders below the folder's path, removes any old log and switches tracing on; the
 * destructor switches it off and removes the file and then the subfolders, innermost first.
 * Lines() decodes the UTF-16 file and strips each line's prefix; LinesWith filters those lines.
 */
#include "TraceCapture.h"
#include "QbSimStore.h"
#include "TraceScope.h"

CTraceCapture::CTraceCapture(const std::wstring& name) : m_folder(name), m_root(m_folder.Path())
{
    CreateDirectoryW((m_root + L"\\Torva").c_str(), nullptr);
    CreateDirectoryW((m_root + L"\\Torva\\IKW3").c_str(), nullptr);
    m_file = m_root + L"\\Torva\\IKW3\\IKW4.LOG";
    DeleteFileW(m_file.c_str());
    g_bTraceLog = true;
}

CTraceCapture::~CTraceCapture()
{
    g_bTraceLog = false;
    DeleteFileW(m_file.c_str());
    RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
    RemoveDirectoryW((m_root + L"\\Torva").c_str());
}

void CTraceCapture::Clear() const
{
    DeleteFileW(m_file.c_str());
}

std::vector<std::wstring> CTraceCapture::Lines() const
{
    std::vector<std::wstring> lines;
    std::string bytes;
    // A file of fewer than two bytes holds no byte-order mark and gives no lines.
    if (!CQbSimStore::ReadFileBytes(m_file, bytes) || bytes.size() < 2)
        return lines;
    // Skips the two-byte mark and reads the rest as wide characters; an odd last byte is dropped
    // by the halving.
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        // "pid;tid; mmmmm:ss.mmm; " then the indentation.
        size_t start = line.find(L"; ", line.find(L';', line.find(L';') + 1) + 1);
        start = start == std::wstring::npos ? 0 : start + 2;
        while (start < line.size() && line[start] == L' ')
            ++start;
        while (!line.empty() && (line.back() == L'\r'))
            line.pop_back();
        lines.push_back(line.substr(start));
        pos = end + 1;
    }
    return lines;
}

std::vector<std::wstring> CTraceCapture::LinesWith(const std::wstring& text) const
{
    std::vector<std::wstring> found;
    for (const std::wstring& line : Lines())
        if (line.find(text) != std::wstring::npos)
            found.push_back(line);
    return found;
}
