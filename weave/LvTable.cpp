/*
 * Loads model tables through the port and walks two layouts of 16-bit words: counted {id, n,
 * values} lists and fixed-width rows led by a width word. Each walk checks bounds with Has before
 * reading, so a short table fails.
 */
#include "LvTable.h"

#include "LvApi.h"
#include "LvPort.h"

CLvTable LvLoadTable(const LvHost* host, int id)
{
    if (!host || !host->module)
        return CLvTable();
    // The id is cut to 16 bits for the resource id; ids of 1000 and above use the host's own
    // resource type.
    const uint16_t type = id < 1000 ? 1001 : static_cast<uint16_t>(host->resourceType & 0xFFFF);
    LvTableBytes bytes{nullptr, 0};
    if (!LvPortLoadTable(host->module, type, static_cast<uint16_t>(id & 0xFFFF), &bytes) || !bytes.data)
        return CLvTable();
    return CLvTable(bytes.data, bytes.size);
}

bool LvFindCountedEntry(const CLvTable& table, int id, size_t* first, int* count)
{
    if (!table.Has(0, 1))
        return false;
    const int entries = table.At(0);
    size_t pos = 1;
    for (int e = 0; e < entries; ++e) {
        if (!table.Has(pos, 2))
            return false;
        const int entryId = table.At(pos);
        const int n = table.At(pos + 1);
        // A negative count, or one past the table end, ends the search even if a later entry would
        // match.
        if (n < 0 || !table.Has(pos + 2, static_cast<size_t>(n)))
            return false;
        if (entryId == id) {
            // The first entry with this id decides, so an empty entry hides any later duplicate.
            if (n == 0)
                return false;
            *first = pos + 2;
            *count = n;
            return true;
        }
        pos += 2 + static_cast<size_t>(n);
    }
    return false;
}

bool LvTableRow(const CLvTable& table, int row, size_t needWords, size_t* first, int* width)
{
    if (row < 0 || !table.Has(0, 1))
        return false;
    const int w = table.At(0);
    if (w < 1 || static_cast<size_t>(w) < needWords)
        return false;
    // Rows start after the width word: with w = 4, row 2 starts at word 1 + 8 = 9.
    const size_t start = 1 + static_cast<size_t>(row) * static_cast<size_t>(w);
    if (!table.Has(start, static_cast<size_t>(w)))
        return false;
    *first = start;
    if (width)
        *width = w;
    return true;
}
