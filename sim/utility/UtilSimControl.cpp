/*
 * Polls the Hold entries from Calls every 10 milliseconds until one's function argument matches,
 * or until the given milliseconds pass.
 */
#include "UtilSimControl.h"

bool CUtilSimControl::WaitForHold(const std::string& function, DWORD milliseconds) const
{
    const DWORD start = GetTickCount();
    for (;;) {
        for (const QbSimCall& call : Calls("Hold"))
            if (call.Arg("function") == function)
                return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(10);
    }
}
