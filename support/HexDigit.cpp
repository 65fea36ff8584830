// The value of a hexadecimal digit, apart from the other utilities: the
// readers of printer replies use it on their own.
#include "Utilities.h"

int HexDigitValue(WCHAR ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return -1;
}
