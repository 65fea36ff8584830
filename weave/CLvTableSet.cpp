/*
 * Keeps byte tables in a map keyed by type and id, loads them from a directory index, and converts
 * between bytes and 16-bit words stored low byte first. A later entry with the same key replaces
 * the earlier one, and every accessor works on that map alone.
 */
#include "CLvTableSet.h"

#include <fstream>
#include <iterator>
#include <sstream>

bool CLvTableSet::LoadDirectory(const std::string& dir)
{
    std::ifstream index(dir + "/tables.txt");
    if (!index)
        return false;
    std::string line;
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        unsigned type = 0, id = 0;
        std::string file;
        // Lines that don't parse as two numbers and a name are skipped; a named file that can't be
        // opened fails the whole load, leaving the tables read so far in place.
        if (!(fields >> type >> id >> file))
            continue;
        std::ifstream in(dir + "/" + file, std::ios::binary);
        if (!in)
            return false;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Type and id are cut to 16 bits: 65537 becomes 1.
        SetBytes(static_cast<uint16_t>(type), static_cast<uint16_t>(id), std::move(bytes));
    }
    // An index with no usable lines counts as failure.
    return !m_tables.empty();
}

void CLvTableSet::SetBytes(uint16_t type, uint16_t id, std::vector<uint8_t> bytes)
{
    m_tables[{type, id}] = std::move(bytes);
}

void CLvTableSet::SetWords(uint16_t type, uint16_t id, const std::vector<int16_t>& words)
{
    std::vector<uint8_t> bytes;
    for (int16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    SetBytes(type, id, std::move(bytes));
}

std::vector<int16_t> CLvTableSet::Words(uint16_t type, uint16_t id) const
{
    std::vector<int16_t> words;
    if (const std::vector<uint8_t>* b = Find(type, id))
        for (size_t i = 0; i + 1 < b->size(); i += 2)
            words.push_back(static_cast<int16_t>(static_cast<uint16_t>((*b)[i] | ((*b)[i + 1] << 8))));
    return words;
}

void CLvTableSet::Truncate(uint16_t type, uint16_t id, size_t bytes)
{
    auto it = m_tables.find({type, id});
    if (it != m_tables.end() && it->second.size() > bytes)
        it->second.resize(bytes);
}

std::vector<std::pair<uint16_t, uint16_t>> CLvTableSet::Keys() const
{
    std::vector<std::pair<uint16_t, uint16_t>> keys;
    for (const auto& t : m_tables)
        keys.push_back(t.first);
    return keys;
}

const std::vector<uint8_t>* CLvTableSet::Find(uint16_t type, uint16_t id) const
{
    auto it = m_tables.find({type, id});
    return it == m_tables.end() ? nullptr : &it->second;
}
