#pragma once
// A small PNG encoder for the pictures the tests and demos save (screenshots,
// printed pages): 8-bit RGB, deflate with fixed Huffman codes and a hashed
// match search. Portable: the native weave build uses it too.
#include <cstdint>
#include <string>
#include <vector>

// rgb holds height rows of width pixels, three bytes each, top row first.
std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgb);

// Writes the encoded picture to path (a narrow file name); false when the
// size is not positive or the file cannot be written.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgb);
