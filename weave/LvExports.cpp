// The exported entry points: the one place where results are translated.
#include "LvApi.h"
#include "LvSender.h"

extern "C" {

int LV_API LV_UniPRCL(const LvHost* host, int type, const uint8_t* bytes, int length, uint16_t more,
                      const LvCommandParams* params) {
  if (length < 0) return 0;
  const int64_t taken = LvSendCommand(host, type, bytes, static_cast<uint32_t>(length), more, params);
  // A taken command must not read as refused when the answer's low half is 0.
  if (taken != 0 && static_cast<int32_t>(taken) == 0) return 1;
  return static_cast<int>(taken);
}
}
