// Writes test pictures through the PNG encoder; tests/common/check_png.py
// decodes them with zlib and compares every pixel with the same formula.
#include "PngWriter.h"
#include <cstdio>
#include <string>

namespace {

// Channel c (0 red, 1 green, 2 blue) of pixel (x, y): kind 0 is a gradient, e.g. x 1, y 1, c 2
// gives 7 + 13 + 100 = 120; kind 1 is an 8 by 8 checkerboard of white squares and squares of 0, 40
// or 80 per channel; any other kind is hashed noise.
uint8_t Pixel(int kind, int x, int y, int c)
{
    switch (kind) {
    case 0:
        return static_cast<uint8_t>((x * 7 + y * 13 + c * 50) & 0xFF); // gradients
    case 1:
        return static_cast<uint8_t>(((x / 8 + y / 8) & 1) ? 255 : c * 40); // blocks: long matches
    default: {                                                             // noise: literals
        unsigned v = static_cast<unsigned>(x * 1103515245u + y * 12345u + c * 2654435761u);
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        return static_cast<uint8_t>(v >> 24);
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const int sizes[][2] = {{1, 1}, {3, 2}, {97, 61}, {640, 480}};
    int index = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            std::string rgb(static_cast<size_t>(w) * h * 3, '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<char>(Pixel(kind, x, y, c));
            // The index counts every picture across kinds, so kind 1 at 97 by 61, the seventh
            // picture, is png6_1_97x61.png.
            const std::string path = std::string(argv[1]) + "/png" + std::to_string(index++) + "_" +
                                     std::to_string(kind) + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
            // Exit code 1 means a failed write and 2 a wrong argument count; the zero width below
            // must make WritePngFile fail, so its success also exits with 1.
            if (!WritePngFile(path, w, h, reinterpret_cast<const uint8_t*>(rgb.data())))
                return 1;
        }
    }
    // Sizes that are refused.
    if (WritePngFile(std::string(argv[1]) + "/refused.png", 0, 5, reinterpret_cast<const uint8_t*>("")))
        return 1;
    return 0;
}
