#pragma once
// The default modules that the windows of the monitor library read their
// resources from, and the scope that replaces them for a dialog's lifetime.
//
// Rule for every window: an export, dialog or program that loads a language
// resource library or bitmap library for its lifetime makes it the default
// through a CDefaultModulesScope declared AFTER the library objects it
// installs, so that the scope ends (and the previous modules are back) before
// the libraries are freed. The scope restores the three handles on every
// path out of it (returns and exceptions alike), so no later look-up reads a
// freed module. Scopes nest like the stack objects they are; they must not
// be ended out of order.
#include <windows.h>

// Replaces g_hResourceModule (dialog templates, messages), g_hStringModule
// (CWideString::LoadString) and g_hBitmapModule (pictures and icons) for the
// life of the object and puts the previous three back in the destructor.
// Not copyable; lives on the stack of the code that loaded the libraries.
class CDefaultModulesScope
{
public:
    // The resource module also serves strings.
    CDefaultModulesScope(HMODULE resources, HMODULE bitmaps);
    CDefaultModulesScope(HMODULE resources, HMODULE strings, HMODULE bitmaps);
    ~CDefaultModulesScope();
    CDefaultModulesScope(const CDefaultModulesScope&) = delete;
    CDefaultModulesScope& operator=(const CDefaultModulesScope&) = delete;

private:
    HMODULE m_previousResources; // not owned
    HMODULE m_previousStrings;   // not owned
    HMODULE m_previousBitmaps;   // not owned
};

// The module a picture or icon of a control is read from: the control's own
// module when it has one, else the bitmap library, else the resource library
// (null when none of them is set).
HMODULE PictureModule(HMODULE own);
