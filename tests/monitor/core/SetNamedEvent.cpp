// Sets a named event from a second process: set-named-event.exe <name>.
// Exit code 0 when set, 1 when the event could not be opened or set.
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 1;
    const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (!event)
        return 1;
    const BOOL set = SetEvent(event);
    CloseHandle(event);
    return set ? 0 : 1;
}
