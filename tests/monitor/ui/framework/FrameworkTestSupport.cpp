#include "FrameworkTestSupport.h"

std::wstring ProgramFolder()
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Cutting at the last backslash leaves the folder without a trailing separator.
    folder.resize(folder.find_last_of(L'\\'));
    return folder;
}

CStandInModules::CStandInModules(const wchar_t* resources, const wchar_t* bitmaps)
    : m_resources(LoadLibraryW((ProgramFolder() + L"\\" + resources).c_str())),
      m_bitmaps(bitmaps ? LoadLibraryW((ProgramFolder() + L"\\" + bitmaps).c_str()) : nullptr),
      m_wantBitmaps(bitmaps != nullptr), m_scope(new CDefaultModulesScope(m_resources, m_bitmaps))
{
}

CStandInModules::~CStandInModules()
{
    // The previous modules are back before the libraries go.
    m_scope.reset();
    if (m_bitmaps)
        FreeLibrary(m_bitmaps);
    if (m_resources)
        FreeLibrary(m_resources);
}
