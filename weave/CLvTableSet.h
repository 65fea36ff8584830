// Tables held in memory, read from the generated word files: the module of the
// native build and of tests that need tables of their own.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CLvTableSet
{
public:
    // Reads "<dir>/tables.txt" (lines "type id file") and the files it names.
    bool LoadDirectory(const std::string& dir);
    void SetBytes(uint16_t type, uint16_t id, std::vector<uint8_t> bytes);
    void SetWords(uint16_t type, uint16_t id, const std::vector<int16_t>& words);
    std::vector<int16_t> Words(uint16_t type, uint16_t id) const;
    bool Has(uint16_t type, uint16_t id) const { return m_tables.count({type, id}) != 0; }
    void Remove(uint16_t type, uint16_t id) { m_tables.erase({type, id}); }
    // Cuts a table to its first `bytes` bytes.
    void Truncate(uint16_t type, uint16_t id, size_t bytes);
    std::vector<std::pair<uint16_t, uint16_t>> Keys() const;
    const std::vector<uint8_t>* Find(uint16_t type, uint16_t id) const;

private:
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> m_tables;
};

// Total memory the memory port (LvPortMem.cpp) reports; 0: its default.
void LvPortMemSetTotalMemory(uint64_t bytes);
// Most bytes the engine held at once through the memory port since the last
// reset (the reset starts from what it holds now).
uint64_t LvPortMemPeakBytes();
void LvPortMemResetPeak();
