#include "LvPack.h"

#include <cstring>

static int32_t LvRunAt(const uint8_t* s, int32_t pos, int32_t n) {
  int32_t run = 1;
  while (run < 128 && pos + run < n && s[pos + run] == s[pos]) ++run;
  return run;
}

int64_t LvPackBound(int64_t n, int8_t threshold) {
  const int minRun = threshold < 0 ? -threshold : threshold;
  return minRun >= 3 ? n + n / 8 + 64 : 2 * n + 64;
}

int32_t LvPackRow(const uint8_t* s, uint8_t* d, int32_t n, bool write, int8_t threshold) {
  const int32_t minRun = threshold < 0 ? -threshold : threshold;
  int32_t pos = 0, out = 0, remembered = 0;
  auto literal = [&](int32_t from, int32_t count) {
    if (write) {
      d[out] = static_cast<uint8_t>(count - 1);
      std::memcpy(d + out + 1, s + from, static_cast<size_t>(count));
    }
    out += 1 + count;
  };
  while (pos < n) {
    if (n - pos < minRun) {
      literal(pos, n - pos);
      break;
    }
    const int32_t run = remembered > 0 ? remembered : LvRunAt(s, pos, n);
    remembered = 0;
    if (run >= minRun) {
      if (write) {
        d[out] = static_cast<uint8_t>(257 - run);
        d[out + 1] = s[pos];
      }
      out += 2;
      pos += run;
      continue;
    }
    int32_t block = threshold > 0 ? minRun : run;
    if (block > 127) block = 127;
    while (pos + block < n) {
      const int32_t next = LvRunAt(s, pos + block, n);
      if (next >= minRun) {
        remembered = next;
        break;
      }
      if (block + next > 127) {
        remembered = next - (127 - block);
        block = 127;
        break;
      }
      block += next;
    }
    literal(pos, block);
    pos += block;
  }
  return out;
}
