#pragma once
// Functions of the maker's web-link module (the file that the driver data file
// names under "GoTorvaModuleI32" or "GoTorvaModuleI"), bound by name, WINAPI.
// Shared by CGoTorvaUrl and the stand-in module.
#include <windows.h>

// The address of a web page of a category (the module's own numbering) for a
// model: its length in characters without terminator and, in *text, the
// module's text, valid until GT_freeW; 0 or less: no address.
typedef int(WINAPI* PFN_GT_GetURLW)(int category, LPCWSTR modelName, LPCWSTR additional, LPWSTR* text);
// Frees a text of GT_GetURLW. A module without it allocates with GlobalAlloc.
typedef void(WINAPI* PFN_GT_freeW)(LPWSTR text);

// Categories that the package names.
constexpr int kGtCategoryInkIntro = 11; // GT_CT_SINTRO, the ink introduction page
