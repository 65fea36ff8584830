// Shared by the weave fuzz targets: the generated lvres tables (loaded once)
// and a reader that takes values from the fuzzer's bytes, giving zeros once
// they run out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CLvTableSet.h"

inline const CLvTableSet& LvFuzzModelTables()
{
    static const CLvTableSet* tables = [] {
        auto* t = new CLvTableSet;
        if (!t->LoadDirectory(LV_TABLE_DIR))
            std::abort();
        return t;
    }();
    return *tables;
}

class CLvFuzzInput
{
public:
    CLvFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    size_t Left() const { return m_pos < m_size ? m_size - m_pos : 0; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // A value from 0 to n - 1 (n > 0).
    uint32_t Below(uint32_t n)
    {
        const uint32_t v =
            static_cast<uint32_t>(Byte()) | static_cast<uint32_t>(Byte()) << 8 | static_cast<uint32_t>(Byte()) << 16;
        return v % n;
    }
    const uint8_t* Take(size_t n)
    {
        const uint8_t* p = m_data + m_pos;
        m_pos += n < Left() ? n : Left();
        return p;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
