// Model tables: arrays of signed 16-bit little-endian words, read per use and
// released at once. Every read is bounded by the table's real size.
#pragma once
#include <cstddef>
#include <cstdint>

struct LvHost;

class CLvTable
{
public:
    CLvTable() = default;
    CLvTable(const uint8_t* data, size_t bytes) : m_data(data), m_words(data ? bytes / 2 : 0) {}

    bool IsLoaded() const { return m_data != nullptr; }
    size_t Words() const { return m_words; }
    // True when words first .. first + count - 1 all exist.
    bool Has(size_t first, size_t count) const { return m_data && first <= m_words && count <= m_words - first; }
    // Word i; the caller has checked it with Has.
    int16_t At(size_t i) const
    {
        return static_cast<int16_t>(static_cast<uint16_t>(m_data[2 * i] | (m_data[2 * i + 1] << 8)));
    }
    // Word i, or fallback when the table is shorter.
    int16_t AtOr(size_t i, int16_t fallback) const { return Has(i, 1) ? At(i) : fallback; }

private:
    const uint8_t* m_data = nullptr; // not owned: the module's resource bytes
    size_t m_words = 0;
};

// Table id below 1000: resource type 1001; otherwise the host's type. A
// missing host, module or table gives a table that is not loaded.
CLvTable LvLoadTable(const LvHost* host, int id);

// Entry {id, n, n values} of a counted list (tables 101, 102, 109): the word
// index of the entry's first value and n. False when the id is missing, a count
// runs past the table end, or n is not positive.
bool LvFindCountedEntry(const CLvTable& table, int id, size_t* first, int* count);

// Row `row` of a table whose w0 is the words per row (at least needWords): the
// word index of its first word and the row width. False when the row is not
// all there.
bool LvTableRow(const CLvTable& table, int row, size_t needWords, size_t* first, int* width);
