#pragma once
// Names of kernel objects (mutexes, events, semaphores, file mappings) made
// from printer names, and the atomic "already running" test.
//
// A network printer's name ("\\server\queue") holds backslashes, which a
// kernel object name may not (Windows reads them as a namespace path and the
// creation fails): every name built from a printer or port name goes through
// MakeObjectName, which writes "/" for each backslash. Other processes build
// the same names the same way, so they meet on one object.
#include "WideString.h"
#include <windows.h>

// prefix + name, with every backslash of name replaced by "/". The prefix is
// taken as it is. Null parts count as empty.
CWideString MakeObjectName(LPCWSTR prefix, LPCWSTR name);

// Creates (or opens) the named mutex, not owned, in one step; *alreadyExisted
// tells whether another holder had made it before (ERROR_ALREADY_EXISTS).
// Returns the handle, which the caller closes, also when the mutex existed;
// null when it could not be created (the caller must not read that as "not
// running"). A null or empty name is refused.
HANDLE CreateInstanceMutex(LPCWSTR name, bool* alreadyExisted);
