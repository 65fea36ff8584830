#pragma once
// What the tray test host and the tests share: the per-user key under which a
// test tells a host to fail opening printers (see TrayHost.cpp).
#include <windows.h>

constexpr wchar_t kTrayHostKey[] = L"Software\\IKWSim\\TrayHost";
