/*
 * Swaps the three global default resource modules for the lifetime of a scope object and restores
 * them afterwards, and picks the module a control's picture is loaded from.
 */
#include "DefaultModules.h"
#include "MonitorGlobals.h"
#include "WideString.h"

CDefaultModulesScope::CDefaultModulesScope(HMODULE resources, HMODULE bitmaps)
    : CDefaultModulesScope(resources, resources, bitmaps)
{
}

CDefaultModulesScope::CDefaultModulesScope(HMODULE resources, HMODULE strings, HMODULE bitmaps)
    : m_previousResources(g_hResourceModule), m_previousStrings(g_hStringModule), m_previousBitmaps(g_hBitmapModule)
{
    g_hResourceModule = resources;
    SetDefaultStringModule(strings);
    g_hBitmapModule = bitmaps;
}

CDefaultModulesScope::~CDefaultModulesScope()
{
    // Restored in the reverse order of the constructor's assignments.
    g_hBitmapModule = m_previousBitmaps;
    SetDefaultStringModule(m_previousStrings);
    g_hResourceModule = m_previousResources;
}

HMODULE PictureModule(HMODULE own)
{
    if (own)
        return own;
    // The resource module is used only when no bitmap module is set.
    return g_hBitmapModule ? g_hBitmapModule : g_hResourceModule;
}
