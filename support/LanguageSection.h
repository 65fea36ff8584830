#pragma once
// The language section of the model data file. [Language] holds one entry per
// language, "name=primary,sub" with the primary language and sublanguage of a
// Windows language id in hexadecimal; the section of that name gives the
// language's resource library ("ResDll") and other language-dependent keys.
// Sizes are in bytes; a name or value that does not fit is a failure.
#include <windows.h>

// The digits 0-9, A-F and a-f of text read as one hexadecimal number; every
// other character is skipped ("0x09" reads 9).
DWORD HexToNumber(LPCWSTR text);

// Results of the readers below (0 success).
constexpr int kLanguageFailed = -1;   // no entry or section, a bad argument, a value that does not fit
constexpr int kLanguageNoValue = -2;  // the key is empty or missing
constexpr int kLanguageNoMemory = -3; // the section could not be read into memory
constexpr int kLanguageTooSmall = -4; // the name does not fit (the size needed is written back)

// The [Language] entry for language: the entry of that primary language and
// sublanguage, else the first of the same primary language, else the first
// English one (primary 9), else the first entry. 0 with its name;
// kLanguageFailed when a buffer below 2 characters is given or there is no
// entry; kLanguageNoMemory; kLanguageTooSmall when the name does not fit
// (*size then holds the bytes needed).
int FindLanguageSection(LPWSTR out, DWORD* size, LPCWSTR modelFile, LANGID language);

// The language section: the user's language, then English (United States,
// 1033), then the first entry in file order, each taken only when its
// "ResDll" names a file beside the model data file. 0 with its name,
// negative when there is none or it does not fit.
int GetLanguageSection(LPWSTR out, DWORD size, LPCWSTR modelFile);
// A key of the language section: 0 with its value, kLanguageNoValue when it
// is empty or missing, kLanguageFailed on failure (no language section, a
// null argument, a value that does not fit). out is empty unless 0 is
// returned.
int GetLanguageValue(LPCWSTR key, LPWSTR out, DWORD size, LPCWSTR modelFile);
// GetLanguageValue of "ResDll".
int GetLanguageResDll(LPWSTR out, DWORD size, LPCWSTR modelFile);
