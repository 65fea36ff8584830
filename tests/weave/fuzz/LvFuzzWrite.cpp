// Writes against the good model (lvres): fuzzed init arguments, bands,
// options and page ends. Nothing may crash, hang or go out of bounds, and on
// the geometry the printer model knows the stream must decode: no dot twice,
// no block half sent.
#include <cstdint>

#include "LvFuzzInput.h"
#include "LvFuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLvFuzzInput in(data, size);
    CLvTableSet tables = LvFuzzModelTables();
    LvRunFuzzJob(in, &tables, true);
    return 0;
}
