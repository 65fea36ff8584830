// Bitmap resources: the layout check over any bytes, then every byte that
// GDI reads of a bitmap the check let through (header, the three colour
// masks of a bit-field bitmap, colour table, bits), the palette decision and
// the palette built from the colour table.
#include "DibResource.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

volatile BYTE g_sink;

void Touch(const BYTE* from, unsigned long long count)
{
    for (unsigned long long i = 0; i < count; ++i)
        g_sink = from[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    // An exact block: the sanitizer sees a byte read past the resource.
    BYTE* resource = static_cast<BYTE*>(std::malloc(size ? size : 1));
    std::memcpy(resource, data, size);
    DibLayout layout;
    if (!ReadDibLayout(resource, static_cast<DWORD>(size), layout)) {
        std::free(resource);
        return 0;
    }
    const DWORD headerSize = *reinterpret_cast<const DWORD*>(resource);
    Touch(resource, headerSize);
    unsigned long long table = headerSize;
    unsigned long long image = 0;
    if (!layout.bCoreHeader) {
        const BITMAPINFOHEADER& info = layout.pInfo->bmiHeader;
        // GDI takes the masks from bytes 40 to 51, whatever the header's length.
        if (info.biCompression == BI_BITFIELDS) {
            Touch(resource, sizeof(BITMAPINFOHEADER) + 12);
            if (headerSize == sizeof(BITMAPINFOHEADER))
                table += 12;
        }
        Touch(resource + table, static_cast<unsigned long long>(layout.dwColors) * sizeof(RGBQUAD));
        table += static_cast<unsigned long long>(layout.dwColors) * sizeof(RGBQUAD);
        if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4)
            image = info.biSizeImage;
    } else {
        Touch(resource + table, static_cast<unsigned long long>(layout.dwColors) * sizeof(RGBTRIPLE));
        table += static_cast<unsigned long long>(layout.dwColors) * sizeof(RGBTRIPLE);
    }
    if (table != layout.dwBitsOffset || layout.pBits != resource + layout.dwBitsOffset || layout.nHeight <= 0 ||
        layout.nWidth <= 0)
        std::abort();
    if (!image)
        image = (static_cast<unsigned long long>(layout.nWidth) * layout.nBitCount + 31) / 32 * 4 * layout.nHeight;
    Touch(layout.pBits, image);

    DibColorCount(layout);
    NeedsPalette(layout, 8, RC_PALETTE);
    std::vector<BYTE> palette;
    if (BuildDibPalette(layout, palette) && palette.size() < sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY))
        std::abort();
    std::free(resource);
    return 0;
}
