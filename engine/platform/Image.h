#pragma once
// An 8-bit RGBA picture in CPU memory, top row first, and its PNG encoding.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    Image() = default;
    Image(int w, int h);
    bool empty() const { return width <= 0 || height <= 0; }
    // Out-of-range coordinates read as transparent black and writes are ignored.
    glm::u8vec4 at(int x, int y) const;
    void set(int x, int y, glm::u8vec4 c);
    // Copies src with its top-left corner at (x, y), clipped.
    void blit(const Image& src, int x, int y);
    void flip_vertical();
};

// PNG bytes of the image (empty on failure).
std::string encode_png(const Image& img);
// Writes the PNG atomically; false (one log line) on failure.
bool save_png(const std::string& path, const Image& img);
// Decodes PNG (or any stb-readable) bytes into RGBA; empty image on failure.
Image decode_image(const std::string& bytes);

}  // namespace engine
