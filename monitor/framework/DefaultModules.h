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
// freed module. The defaults are the thread's: scopes nest like the stack
// objects they are on the thread that opened them, and another thread's
// scopes neither see nor end them.
#include "MonitorGlobals.h"
#include <windows.h>

// Gives the calling thread its own resource module (dialog templates,
// messages), string module (CWideString::LoadString) and bitmap module
// (pictures and icons) for the life of the object, in place of what it read
// before (ResourceModule, DefaultStringModule, BitmapModule), and puts those
// back in the destructor. Other threads keep reading their own or the
// process's: a check or window on one thread never changes what another
// one reads, nor can one end a scope of another. Not copyable; lives on the
// stack of the code that loaded the libraries, on the thread that uses them.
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
    ThreadModules m_modules;
    HMODULE m_hStrings;               // not owned
    const ThreadModules* m_pPrevious; // the thread's before, not owned
    const HMODULE* m_pPreviousStrings;
};

// The module a picture or icon of a control is read from: the control's own
// module when it has one, else the bitmap library, else the resource library
// (null when none of them is set).
HMODULE PictureModule(HMODULE own);
