#include "LvMemory.h"

#include "LvPort.h"

void* LvAlloc(size_t size) { return size == 0 ? nullptr : LvPortAlloc(size); }

int LvFree(void* block) {
  if (!block) return 0;
  LvPortFree(block);
  return 1;
}
