#pragma once
// Reading a bitmap resource (RT_BITMAP: a packed device-independent bitmap,
// header, colour masks, colour table, then the bits) without trusting its
// header: every part must lie inside the resource.
#include <windows.h>
#include <vector>

struct DibLayout
{
    const BITMAPINFO* pInfo = nullptr; // the header at the start of the resource (not owned)
    bool bCoreHeader = false;          // 12-byte BITMAPCOREHEADER, colour table of RGBTRIPLEs
    int nWidth = 0;
    int nHeight = 0; // rows, positive also for top-down bitmaps
    int nBitCount = 0;
    DWORD dwColors = 0;          // entries of the colour table
    DWORD dwBitsOffset = 0;      // from the start of the resource
    const BYTE* pBits = nullptr; // inside the resource (not owned)
};

// Lays out the resource of size bytes. The colour table has the used-colour
// count of entries when the header gives one, else 2^bits up to 8 bits per
// pixel and none above; bit-field bitmaps with a 40-byte header carry three
// masks before it (longer headers hold them: a bit-field header of 41 to 51
// bytes is refused). False when the header is not one of a bitmap (12 bytes,
// or 40 and more), uses a compression other than none, bit fields or
// run-length, has no width or height, or when the masks, colour table or
// bits do not fit in the resource.
bool ReadDibLayout(const void* resource, DWORD size, DibLayout& layout);

// Colours of the bitmap as the palette decision counts them: the used-colour
// count, else 2^bits (0 above 16 bits per pixel).
DWORD DibColorCount(const DibLayout& layout);

// A palette is realised for bitmaps of 256 colours on displays of 5 to 8 bits
// per pixel that have the palette capability (RC_PALETTE in rasterCaps).
bool NeedsPalette(const DibLayout& layout, int displayBits, int rasterCaps);

// A LOGPALETTE (version 0x300) of 256 entries from the bitmap's colour table,
// flags 0, in block. False when the bitmap has no table of 256 entries.
bool BuildDibPalette(const DibLayout& layout, std::vector<BYTE>& block);
