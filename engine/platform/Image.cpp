/*
 * Stores RGBA pixels row by row in one byte vector and converts them to and from encoded images
 * through stb. Single-pixel access and blit clip to the bounds, while flip_vertical relies on rgba
 * holding width * height * 4 bytes. save_png goes through encode_png, so an image that cannot be
 * encoded is not written.
 */
#include "engine/platform/Image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {

// Negative sizes become 0, which gives an empty image.
Image::Image(int w, int h) : width(std::max(w, 0)), height(std::max(h, 0)) {
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
}

glm::u8vec4 Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // With width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

void Image::blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= height) continue;
        // These bound the source columns that land inside. With x -3, source width 8 and width 4
        // they are 3 and 7, so columns 3 to 6 go to 0 to 3.
        int x0 = std::max(0, -x), x1 = std::min(src.width, width - x);
        if (x1 <= x0) continue;
        std::memcpy(&rgba[(size_t(dy) * width + x + x0) * 4], &src.rgba[(size_t(sy) * src.width + x0) * 4],
                    size_t(x1 - x0) * 4);
    }
}

void Image::flip_vertical() {
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    // With an odd height the middle row stays put.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[size_t(y) * row];
        uint8_t* b = &rgba[size_t(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

std::string encode_png(const Image& img) {
    std::string out;
    if (img.empty() || img.rgba.size() != size_t(img.width) * img.height * 4) return out;
    // stb may hand over the data in several pieces, so the sink appends.
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(sink, &out, img.width, img.height, 4, img.rgba.data(), img.width * 4))
        out.clear();
    return out;
}

bool save_png(const std::string& path, const Image& img) {
    std::string png = encode_png(img);
    if (png.empty() || !write_atomic(path, png)) {
        log("image", "cannot write %s", path.c_str());
        return false;
    }
    return true;
}

Image decode_image(const std::string& bytes) {
    Image img;
    if (bytes.empty() || bytes.size() > size_t(INT_MAX)) return img;
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the source holds; n receives the source's own channel
    // count.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w,
                                        &h, &n, 4);
    if (!px) return img;
    img.width = w;
    img.height = h;
    img.rgba.assign(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    return img;
}

}  // namespace engine
