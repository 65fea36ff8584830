// Memory port: the host's module is a CLvTableSet; memory from the C heap.
#include <cstdlib>

#include "CLvTableSet.h"
#include "LvPort.h"

bool LvPortLoadTable(void* module, uint16_t type, uint16_t id, LvTableBytes* out) {
  out->data = nullptr;
  out->size = 0;
  const std::vector<uint8_t>* bytes = static_cast<const CLvTableSet*>(module)->Find(type, id);
  if (!bytes) return false;
  // An empty table still exists; give it a valid pointer.
  static const uint8_t kEmpty[2] = {0, 0};
  out->data = bytes->empty() ? kEmpty : bytes->data();
  out->size = bytes->size();
  return true;
}

void* LvPortAlloc(size_t size) { return std::calloc(1, size); }

void LvPortFree(void* block) { std::free(block); }

static uint64_t g_totalMemory = 0;  // test setting of this port only

void LvPortMemSetTotalMemory(uint64_t bytes) { g_totalMemory = bytes; }

uint64_t LvPortTotalMemory() {
  if (g_totalMemory) return g_totalMemory;
  return 8ull << 30;
}
