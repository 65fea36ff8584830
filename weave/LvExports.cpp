// The exported entry points: the one place where results are translated.
#include "LvApi.h"
#include "LvContext.h"
#include "LvInstance.h"
#include "LvPageWriter.h"
#include "LvScheduler.h"
#include "LvSender.h"

extern "C" {

int LV_API LvInit2(LvContext** out, int colourMode, int hRes, int vRes, int selector, int flags, int left, int rowBytes,
                   int pageRows, const LvHost* host, const LvInitExt* ext)
{
    // On every failure *out stays null and the result is 0.
    if (!out)
        return 0;
    *out = nullptr;
    // Rows and resolutions divide and grow the band window: none may be 0.
    if (pageRows <= 0 || rowBytes < 0)
        return 0;
    const LvInitArgs args{colourMode, hRes,     vRes,     selector, static_cast<uint32_t>(flags),
                          left,       rowBytes, pageRows, ext};
    *out = LvBuildContext(args, host);
    return *out ? 1 : 0;
}

int LV_API LvInit(LvContext** out, int colourMode, int hRes, int vRes, int selector, uint16_t flags, uint16_t left,
                  uint16_t rowBytes, int pageRows, const LvHost* host)
{
    // The resolutions are cut to 16 bits here before LvInit2 sees them, so 70000 arrives as 4464.
    // No extension record is passed.
    return LvInit2(out, colourMode, static_cast<uint16_t>(hRes), static_cast<uint16_t>(vRes), selector, flags, left,
                   rowBytes, pageRows, host, nullptr);
}

int LV_API LvWrite2(LvContext* lv, const LvRasterRef* raster, int endOfPage, int mayEmit, int blank)
{
    // The writer's true or false becomes 1 or 0.
    return LvWriteRows(lv, raster, endOfPage, mayEmit, blank) ? 1 : 0;
}

int LV_API LvWrite(LvContext* lv, const LvRaster* raster, int endOfPage, int mayEmit, int blank)
{
    // Wraps the plain raster in a reference whose first field is 0.
    const LvRasterRef ref{0, raster};
    return LvWrite2(lv, &ref, endOfPage, mayEmit, blank);
}

int LV_API LvEnd(LvContext* lv)
{
    // Reports 1 whatever the teardown does.
    LvDestroyContext(lv);
    return 1;
}

int LV_API LV_SetOption(LvContext* lv, int id, int value)
{
    if (!lv)
        return 0;
    LvJob& job = lv->job;
    // Id 0 is accepted and changes nothing. Ids 1 to 3 set the left position, the first printable
    // row and the fixed width. Any other id gives 0.
    switch (id) {
    case 0:
        return 1;
    case 1: {
        // The left position can change only while left trimming is on and the rows are not
        // mirrored. It is worked out on a copy, so a refusal leaves the job as it was. Only
        // coarseLeft and bitShift are copied back.
        if (!lv->mode.leftTrim || lv->mode.mirrored)
            return 0;
        LvJob changed = job;
        if (!LvSetLeft(value, &changed, lv->phase[2].h, lv->options.fullUnits, lv->mode.leftTrim))
            return 0;
        job.coarseLeft = changed.coarseLeft;
        job.bitShift = changed.bitShift;
        return 1;
    }
    case 2:
        job.firstPrintableRow = value;
        return 1;
    case 3: {
        // A width the rows cannot hold is refused and not kept.
        if (value < 0)
            return 0;
        // The pixel width is rounded up to a multiple of 8 and then turned into bytes. For 10
        // pixels: 17 / 8 * 8 = 16, which is 2 bytes at 1 bit per pixel and 4 bytes at 2 bits.
        const int64_t bytes = (static_cast<int64_t>(value) + 7) / 8 * 8 / (8 / job.bitsPerPixel);
        if (bytes > job.rowBytes)
            return 0;
        lv->options.fixedWidth = static_cast<int32_t>(bytes);
        return 1;
    }
    default:
        return 0;
    }
}

int LV_API LV_GetValue(LvContext* lv, int id, void* out, int enable)
{
    // A zero enable makes every query fail.
    if (!lv || !out || !enable)
        return 0;
    uint16_t value = 0;
    switch (id) {
    // Ids 0, 1, 3 and 4 write 16 bits, and a negative topFeed such as -1 reads as 65535. Id 2
    // writes 32 bits, so out must hold that much.
    case 0:
        value = static_cast<uint16_t>(lv->job.topFeed);
        break;
    case 1:
        value = static_cast<uint16_t>(lv->job.secondDistance);
        break;
    case 2: {
        const uint32_t row = static_cast<uint32_t>(lv->snapshot.windowFirstRow);
        *static_cast<uint32_t*>(out) = row;
        return 1;
    }
    case 3:
        value = lv->job.pageStartByte;
        break;
    case 4:
        value = lv->job.dotSizeCode;
        break;
    default:
        return 0;
    }
    *static_cast<uint16_t*>(out) = value;
    return 1;
}

int LV_API LV_MemSize(int colourMode, int hRes, int vRes, int selector, int flags, int rowBytes, const LvHost* host,
                      const LvInitExt* ext, LvMemSizes* out)
{
    if (!out || rowBytes < 0)
        return 0;
    // Bit 11 is forced on so the instance is built for sizing only. Left and page rows are passed
    // as 0.
    const LvInitArgs args{colourMode, hRes,     vRes, selector, static_cast<uint32_t>(flags) | (1u << 11),
                          0,          rowBytes, 0,    ext};
    LvContext* lv = LvBuildContext(args, host);
    if (!lv)
        return 0;
    // The figures are read before the instance is destroyed, and the instance never reaches the
    // caller.
    LvMemFigures(lv, out);
    LvDestroyContext(lv);
    return 1;
}

int LV_API LV_UniPRCL(const LvHost* host, int type, const uint8_t* bytes, int length, uint16_t more,
                      const LvCommandParams* params)
{
    // A negative length is refused before it is cast to unsigned.
    if (length < 0)
        return 0;
    const int64_t taken = LvSendCommand(host, type, bytes, static_cast<uint32_t>(length), more, params);
    // A taken command must not read as refused when the answer's low half is 0.
    if (taken != 0 && static_cast<int32_t>(taken) == 0)
        return 1;
    return static_cast<int>(taken);
}
}
