/*
 * Turns init arguments into an instance's job and mode records. LvColourPlanes maps the colour
 * mode to a plane count. LvFillJob spreads the init flag bits over job and mode fields, then reads
 * the optional extension record, which sets the band window and the per-plane shifts. LvFillJob
 * returns false on a refused argument, and any fields written before the refusal keep their
 * values.
 */
#include "LvContext.h"

#include <cstddef>

#include "LvApi.h"

int LvColourPlanes(int colourMode)
{
    // Only modes 0, 1, 2, 3 and 7 are known. Any other mode gives 0, which LvFillJob takes as
    // invalid.
    switch (colourMode) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 6;
    case 7:
        return 7;
    default:
        return 0;
    }
}

static int LvHexDigit(char c)
{
    // A character that is not a hex digit counts as 0, so "G1" reads as 1.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Per-plane values from the fourth character on, two hex digits a plane; the
// text is read only up to its terminator.
static void LvReadPlaneText(const char* text, LvJob* job)
{
    std::size_t pos = 0;
    // Skips the first three characters. Text shorter than three leaves planeExtension as it was.
    while (pos < 3 && text[pos] != '\0')
        ++pos;
    if (pos < 3)
        return;
    // Stops at kLvMaxPlanes or when fewer than two characters remain, so an odd last digit is
    // ignored.
    for (int p = 0; p < kLvMaxPlanes && text[pos] != '\0' && text[pos + 1] != '\0'; ++p, pos += 2) {
        int v = LvHexDigit(text[pos]) * 16 + LvHexDigit(text[pos + 1]);
        // The two digits form a signed byte: "FF" is 255, which becomes -1, and with 2 bits per
        // pixel the stored shift is -2.
        if (v >= 128)
            v -= 256;
        job->planeExtension[p] = v * job->bitsPerPixel;
    }
}

bool LvFillJob(LvContext* lv, const LvInitArgs& a)
{
    LvJob& job = lv->job;
    LvModeRecord& mode = lv->mode;
    const uint32_t f = a.flags;
    auto bit = [f](int n) { return (f >> n) & 1u ? 1 : 0; };
    job.colourMode = a.colourMode;
    job.planes = LvColourPlanes(a.colourMode);
    if (job.planes == 0 || a.selector < 0)
        return false;
    // Selectors 0 and 1 are kept and 2 or more become 0. A negative selector was refused above.
    job.selector = a.selector >= 2 ? 0 : a.selector;
    job.hRes = static_cast<uint16_t>(a.hRes);
    job.vRes = static_cast<uint16_t>(a.vRes);
    // Resolutions divide throughout: 0 (also after the cut to 16 bits) is refused.
    if (a.hRes <= 0 || a.vRes <= 0 || job.hRes == 0 || job.vRes == 0)
        return false;
    job.leftPosition = a.left;
    job.rowBytes = a.rowBytes;
    job.pageRows = a.pageRows;
    // Bit 5 wins over bit 4, so with both set the mode is 2.
    job.scheduleMode = bit(5) ? 2 : (bit(4) ? 1 : 0);
    job.bitsPerPixel = bit(7) ? 2 : 1;
    job.flag0 = static_cast<uint16_t>(bit(0));
    job.flag10 = bit(10);
    job.flag14 = bit(14);
    job.dotDoubling = bit(15);
    mode.mirrored = bit(2);
    mode.sizeOnly = bit(11);
    mode.anySelector = bit(12);
    // The first set bit among 3, 8, 9 and 13, in that order, decides. With bits 8 and 9 both set,
    // the page kind is 3 with no form feed and no restart.
    if (bit(3)) {
        mode.pageKind = 3;
        mode.formFeed = 1;
        mode.restart = 0;
    } else if (bit(8)) {
        mode.pageKind = 3;
        mode.formFeed = 0;
        mode.restart = 0;
    } else if (bit(9)) {
        mode.pageKind = 0;
        mode.formFeed = 0;
        mode.restart = 1;
    } else if (bit(13)) {
        mode.pageKind = 3;
        mode.formFeed = 0;
        mode.restart = 1;
    } else {
        mode.pageKind = 0;
        mode.formFeed = 1;
        mode.restart = 1;
    }
    // Extension record: a null record or data means kind 0 with the page rows.
    int extRows = a.pageRows;
    // Without an extension record, extValue is -1 and extensionKind is not written.
    job.extValue = -1;
    if (a.ext && a.ext->data) {
        job.extensionKind = a.ext->kind;
        if (a.ext->kind == 0) {
            const LvInitExtData0* d = static_cast<const LvInitExtData0*>(a.ext->data);
            extRows = d->pageRows;
            job.extValue = d->value;
        } else if (a.ext->kind == 1) {
            const LvInitExtData1* d = static_cast<const LvInitExtData1*>(a.ext->data);
            extRows = d->pageRows;
            job.extValue = d->value;
            if (d->planeText) {
                mode.extListPresent = 1;
                LvReadPlaneText(d->planeText, &job);
            }
            // Only kind 1 sets extensionByte.
            job.extensionByte = d->extensionByte ? *d->extensionByte : 0;
        } else {
            return false;
        }
    }
    // Row numbers of passes reach beyond the page by a head and its feeds; the
    // window may grow up to kLvMaxPageRows, so every row stays inside 32 bits.
    if (extRows < a.pageRows || extRows > kLvMaxPageRows)
        return false;
    // The window spans from the page rows to extRows. Without an extension they are equal, so
    // longerThanWindow is 0.
    job.windowFirstRow = a.pageRows;
    job.windowEndRow = extRows;
    job.windowStep = extRows;
    mode.longerThanWindow = extRows > a.pageRows ? 1 : 0;
    // A longer window is refused when bit 3, 8 or 13 chose page kind 3.
    if (mode.longerThanWindow && mode.pageKind != 0)
        return false;
    // Flag bit 10 gives 5. Otherwise the result is 4 with a longer window, else 3.
    mode.lastPhase = job.flag10 ? 5 : (mode.longerThanWindow ? 4 : 3);
    return true;
}
