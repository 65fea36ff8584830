// A second process on the tray-icon prompt's mutex: creates the mutex of the
// printer named on its command line as the prompt's caller does, prints
// "created 1" or "created 0", signals the ready event, holds the mutex until
// the release event is set (30 s at most), then releases and closes it.
//   EntryIconPeer <printer> <ready event> <release event>
#include "EntryIconDlg.h"
#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    HANDLE mutex = nullptr;
    const int created = CEntryIconDlg::CreateMutex(argv[1], &mutex);
    std::printf("created %d\n", created);
    std::fflush(stdout);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    if (release) {
        WaitForSingleObject(release, 30000);
        CloseHandle(release);
    }
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return created ? 0 : 1;
}
