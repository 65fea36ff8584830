#pragma once
// The product version that a file's version resource states.
#include "WideString.h"
#include <windows.h>

// The "ProductVersion" text of the file's version resource, in its first
// language and code page ("\VarFileInfo\Translation"), at most 260
// characters. 1 with the text; 0, version empty, when the file has no
// version resource or any step fails.
int GetFileProductVersion(LPCWSTR path, CWideString& version);
