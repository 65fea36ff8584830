/*
 * Installs the calling thread's default modules for the life of a scope object and restores the
 * previous ones when it ends. It also picks the module a picture is read from.
 */
#include "DefaultModules.h"
#include "WideString.h"

CDefaultModulesScope::CDefaultModulesScope(HMODULE resources, HMODULE bitmaps)
    : CDefaultModulesScope(resources, resources, bitmaps)
{
}

// The Set calls are given addresses of m_modules and m_hStrings, which are already filled because
// members are initialised in declaration order.
CDefaultModulesScope::CDefaultModulesScope(HMODULE resources, HMODULE strings, HMODULE bitmaps)
    : m_modules{resources, bitmaps}, m_hStrings(strings), m_pPrevious(SetThreadModules(&m_modules)),
      m_pPreviousStrings(SetThreadStringModule(&m_hStrings))
{
}

CDefaultModulesScope::~CDefaultModulesScope()
{
    // Restored in the reverse order of installation.
    SetThreadStringModule(m_pPreviousStrings);
    SetThreadModules(m_pPrevious);
}

HMODULE PictureModule(HMODULE own)
{
    if (own)
        return own;
    const HMODULE bitmaps = BitmapModule();
    return bitmaps ? bitmaps : ResourceModule();
}
