/*
 * Lays out a packed device-independent bitmap held in memory and checks that its header, masks,
 * colour table and bits all lie within the given size before any pointer into it is stored.
 * ReadDibLayout fills a DibLayout, and the other functions read only that layout and the header it
 * points at, so they need a layout from a successful ReadDibLayout. DibColorCount and NeedsPalette
 * decide whether a 256-colour palette must be realised. BuildDibPalette then copies the colour
 * table into a LOGPALETTE block owned by the caller.
 */
#include "DibResource.h"

namespace {

constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
// The three colour masks of a bit-field bitmap are bytes 40 to 51: after a
// 40-byte header, inside any header of this size or more.
constexpr DWORD kMasksEnd = kInfoHeaderSize + 3 * sizeof(DWORD);
constexpr DWORD kPaletteEntries = 256;

} // namespace

bool ReadDibLayout(const void* resource, DWORD size, DibLayout& layout)
{
    // Reset first, so a refused resource leaves an empty layout with null pointers rather than a
    // partly filled one.
    layout = DibLayout();
    const BYTE* bytes = static_cast<const BYTE*>(resource);
    if (!bytes || size < sizeof(DWORD))
        return false;
    const DWORD headerSize = *reinterpret_cast<const DWORD*>(bytes);
    // Once the header size is known to fit in size, every field of a 12-byte or 40-byte header
    // read below lies inside the resource.
    if (headerSize > size)
        return false;

    // Offset and image size are kept in 64 bits, so a huge colour count or a huge width times
    // height cannot wrap past the bounds check at the end.
    ULONGLONG offset = headerSize;
    ULONGLONG imageBytes = 0;
    DWORD compression = BI_RGB;
    if (headerSize == kCoreHeaderSize) {
        const BITMAPCOREHEADER* core = reinterpret_cast<const BITMAPCOREHEADER*>(bytes);
        layout.bCoreHeader = true;
        layout.nWidth = core->bcWidth;
        layout.nHeight = core->bcHeight;
        layout.nBitCount = core->bcBitCount;
        // Only bitmaps of 8 bits or fewer have a table: 8 bits gives 256 RGBTRIPLE entries, 24
        // bits gives none.
        layout.dwColors = core->bcBitCount <= 8 ? 1u << core->bcBitCount : 0;
        offset += static_cast<ULONGLONG>(layout.dwColors) * sizeof(RGBTRIPLE);
    } else if (headerSize >= kInfoHeaderSize) {
        const BITMAPINFOHEADER* info = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
        compression = info->biCompression;
        layout.nWidth = info->biWidth;
        // Negated in 64 bits: the lowest height has no positive counterpart
        // in 32 (such a bitmap is refused below as having no rows).
        const LONGLONG height = info->biHeight;
        const LONGLONG rows = height < 0 ? -height : height;
        layout.nHeight = rows > 0x7FFFFFFF ? 0 : static_cast<int>(rows);
        layout.nBitCount = info->biBitCount;
        if (info->biClrUsed)
            layout.dwColors = info->biClrUsed;
        else
            layout.dwColors = info->biBitCount <= 8 ? 1u << info->biBitCount : 0;
        switch (compression) {
        case BI_RGB:
            break;
        case BI_BITFIELDS:
            if (info->biBitCount != 16 && info->biBitCount != 32)
                return false;
            // Later header versions hold the masks themselves; a header
            // that ends among them is none of a bitmap (GDI would read the
            // masks past it).
            if (headerSize == kInfoHeaderSize)
                offset += 3 * sizeof(DWORD);
            else if (headerSize < kMasksEnd)
                return false;
            break;
        case BI_RLE8:
        case BI_RLE4:
            // Run-length bits have no size that can be derived from width and height, so the
            // header's image size is trusted only after the check against size below, and top-down
            // RLE is refused.
            if (info->biBitCount != (compression == BI_RLE8 ? 8 : 4) || info->biSizeImage == 0 || info->biHeight < 0)
                return false;
            imageBytes = info->biSizeImage;
            break;
        default:
            return false;
        }
        // For example, a 40-byte header of 8 bits with no used-colour count has 256 entries of 4
        // bytes, so the bits start at 40 + 1024 = 1064.
        offset += static_cast<ULONGLONG>(layout.dwColors) * sizeof(RGBQUAD);
    } else {
        return false;
    }

    switch (layout.nBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    if (layout.nWidth <= 0 || layout.nHeight <= 0)
        return false;
    if (compression == BI_RGB || compression == BI_BITFIELDS) {
        // Rows are padded to whole 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 * 4 =
        // 32 bytes per row, and 5 rows give 160 bytes.
        const ULONGLONG stride = (static_cast<ULONGLONG>(layout.nWidth) * layout.nBitCount + 31) / 32 * 4;
        imageBytes = stride * static_cast<ULONGLONG>(layout.nHeight);
    }
    // The offset is compared first so that size - offset cannot underflow.
    if (offset > size || imageBytes > size - offset)
        return false;

    layout.pInfo = reinterpret_cast<const BITMAPINFO*>(bytes);
    // The offset fits in a DWORD here because it is at most size.
    layout.dwBitsOffset = static_cast<DWORD>(offset);
    layout.pBits = bytes + offset;
    return true;
}

DWORD DibColorCount(const DibLayout& layout)
{
    // A core header has no used-colour field, so the header is only read as BITMAPINFOHEADER when
    // bCoreHeader is false.
    if (!layout.bCoreHeader && layout.pInfo && layout.pInfo->bmiHeader.biClrUsed)
        return layout.pInfo->bmiHeader.biClrUsed;
    // For example, 16 bits gives 65536, 24 or 32 bits give 0.
    return layout.nBitCount <= 16 ? 1u << layout.nBitCount : 0;
}

bool NeedsPalette(const DibLayout& layout, int displayBits, int rasterCaps)
{
    // True only for exactly 256 colours: an 8-bit bitmap without a used-colour count, or one whose
    // count is 256.
    return DibColorCount(layout) == kPaletteEntries && displayBits >= 5 && displayBits <= 8 &&
           (rasterCaps & RC_PALETTE) != 0;
}

bool BuildDibPalette(const DibLayout& layout, std::vector<BYTE>& block)
{
    // The table must hold at least 256 entries. ReadDibLayout has checked that all dwColors
    // entries fit, so the loop below stays inside the resource.
    if (!layout.pInfo || layout.dwColors < kPaletteEntries)
        return false;
    // LOGPALETTE already holds one PALETTEENTRY, so only 255 more are added.
    block.assign(sizeof(LOGPALETTE) + (kPaletteEntries - 1) * sizeof(PALETTEENTRY), 0);
    LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = kPaletteEntries;
    const BYTE* table = reinterpret_cast<const BYTE*>(layout.pInfo) + layout.pInfo->bmiHeader.biSize;
    // Skips the three masks of a 40-byte bit-field header, the same way ReadDibLayout placed the
    // table after them.
    if (!layout.bCoreHeader && layout.pInfo->bmiHeader.biCompression == BI_BITFIELDS &&
        layout.pInfo->bmiHeader.biSize == kInfoHeaderSize)
        table += 3 * sizeof(DWORD);
    const size_t step = layout.bCoreHeader ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    for (DWORD i = 0; i < kPaletteEntries; ++i) {
        const BYTE* entry = table + i * step; // blue, green, red in both forms
        palette->palPalEntry[i].peRed = entry[2];
        palette->palPalEntry[i].peGreen = entry[1];
        palette->palPalEntry[i].peBlue = entry[0];
        palette->palPalEntry[i].peFlags = 0;
    }
    return true;
}
