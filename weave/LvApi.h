// Public interface of lvcore: the flat exports a printer driver calls, the
// host record and the output callback.
#pragma once
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define LV_API __stdcall
#else
#define LV_API
#endif

extern "C" {

// Decoded values of one command; informational for the host.
struct LvCommandParams
{
    uint8_t byte[8];     // one-byte values in command order
    int32_t value;       // the 16- or 32-bit value of the command
    const uint8_t* data; // raster or page-start data
    uint16_t length;     // length of data
};

typedef int64_t(LV_API* LvOutputProc)(const uint8_t* bytes, uint64_t length, uint64_t isCR, uint64_t user,
                                      uint16_t more, const LvCommandParams* params);

// Host record: owned by the caller, read only by the engine, must outlive the instance.
struct LvHost
{
    void* module;          // resource module holding the model tables
    uint64_t user;         // handed back as the fourth callback argument
    LvOutputProc output;   // receives every command
    uint32_t resourceType; // low 16 bits: type of tables with ids of 1000 and above
};

struct LvInitExt
{
    int32_t kind; // 0 or 1
    void* data;   // LvInitExtData0 or LvInitExtData1
};
struct LvInitExtData0
{
    int32_t pageRows;
    int16_t value;
};
struct LvInitExtData1
{
    int32_t pageRows;
    int16_t value;
    const char* planeText; // from its fourth character: two hex digits per plane
    const uint8_t* extensionByte;
};

struct LvMemSizes
{
    uint32_t fullBand;   // work size with the full band buffer
    uint32_t oneHead;    // work size with slot records and one head's rows
    uint32_t fixed;      // fixed size
    uint32_t passBuffer; // pass buffer size
};

struct LvRaster
{
    const uint8_t* plane[6];
    int32_t leftBytes;
    int32_t bytesPerRow;
    int32_t firstRow;
    int32_t rowCount;
};
struct LvRaster2
{
    int32_t leftBytes;
    int32_t bytesPerRow;
    int32_t firstRow;
    int32_t rowCount;
    const uint8_t* plane[12];
};
struct LvRasterRef
{
    int32_t kind; // 0: LvRaster, 1: LvRaster2
    const void* raster;
};

struct LvContext;

int LV_API LvInit(LvContext** out, int colourMode, int hRes, int vRes, int selector, uint16_t flags, uint16_t left,
                  uint16_t rowBytes, int pageRows, const LvHost* host);
int LV_API LvInit2(LvContext** out, int colourMode, int hRes, int vRes, int selector, int flags, int left, int rowBytes,
                   int pageRows, const LvHost* host, const LvInitExt* ext);
int LV_API LvWrite(LvContext* lv, const LvRaster* raster, int endOfPage, int mayEmit, int blank);
int LV_API LvWrite2(LvContext* lv, const LvRasterRef* raster, int endOfPage, int mayEmit, int blank);
int LV_API LvEnd(LvContext* lv);
int LV_API LV_SetOption(LvContext* lv, int id, int value);
int LV_API LV_GetValue(LvContext* lv, int id, void* out, int enable);
int LV_API LV_MemSize(int colourMode, int hRes, int vRes, int selector, int flags, int rowBytes, const LvHost* host,
                      const LvInitExt* ext, LvMemSizes* out);
int LV_API LV_UniPRCL(const LvHost* host, int type, const uint8_t* bytes, int length, uint16_t more,
                      const LvCommandParams* params);
}
