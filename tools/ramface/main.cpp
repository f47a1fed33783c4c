// RAM face: paints the RAM monster's face, a cheeky grinning computer-memory creature, row by row
// inside the silhouette the head mesh is lathed from, and writes it as a PNG.
//   quillory-ramface [--out PATH]     (default assets/textures/ram_face.png under the data folder)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Files.h"
#include "engine/platform/Image.h"
#include "worlds/Datacenter.h"
#include "worlds/MeadowWorld.h"

namespace {

constexpr int W = 512, H = 704;

glm::vec3 rgb(uint32_t h) {
    return {float((h >> 16) & 255) / 255.0f, float((h >> 8) & 255) / 255.0f, float(h & 255) / 255.0f};
}

// The silhouette's edges at picture height v, between the table's rows.
void edges(float v, float& l, float& r) {
    const glm::vec3* rows = Datacenter::RAM_FACE_ROWS;
    if (v < rows[0].x) {  // above the crown: nothing
        l = 1.0f;
        r = 0.0f;
        return;
    }
    for (int i = 1; i < 47; ++i) {
        if (v > rows[i].x) continue;
        const float t = (v - rows[i - 1].x) / (rows[i].x - rows[i - 1].x);
        l = rows[i - 1].y + (rows[i].y - rows[i - 1].y) * t;
        r = rows[i - 1].z + (rows[i].z - rows[i - 1].z) * t;
        return;
    }
    l = rows[46].y;
    r = rows[46].z;
}

float ell(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy;
}

glm::vec3 face_at(float u, float v) {
    const glm::vec3 skin = rgb(0xe3a27f), shade = rgb(0xc47f5e), hair = rgb(0x4a2e1c),
                    hair_hi = rgb(0x6b4429);
    const float x = u - 0.5f;
    // Hair: down to 0.27 in the middle, 0.52 at the sides.
    const float hairline = 0.27f + 0.25f * std::min(1.0f, (x * x) / 0.16f);
    if (v < hairline) return (std::sin(u * 60.0f + v * 25.0f) > 0.3f) ? hair_hi : hair;
    glm::vec3 c = skin;
    // Cheek shading toward the sides and under the chin.
    c = glm::mix(c, shade, std::clamp((std::abs(x) - 0.3f) / 0.2f, 0.0f, 1.0f));
    c = glm::mix(c, shade, std::clamp((v - 0.9f) / 0.08f, 0.0f, 1.0f));
    // Brows.
    for (float s : {-1.0f, 1.0f})
        if (ell(x, v, s * 0.165f, 0.445f + 0.02f * std::abs(x - s * 0.12f) * 4.0f, 0.1f, 0.014f) < 1.0f)
            return hair;
    // Eyes: white, a green chip-like iris, a dark pupil and a glint.
    for (float s : {-1.0f, 1.0f}) {
        const float e = ell(x, v, s * 0.165f, 0.51f, 0.085f, 0.035f);
        if (e < 1.0f) {
            const float i = ell(x, v, s * 0.155f, 0.512f, 0.035f, 0.03f);
            if (ell(x, v, s * 0.145f, 0.502f, 0.01f, 0.008f) < 1.0f) return glm::vec3(1.0f);
            if (i < 0.35f) return rgb(0x10140f);
            if (i < 1.0f) return rgb(0x3fd46a);
            return rgb(0xf6f3ea);
        }
        if (e < 1.35f) return rgb(0x6b3a26);
    }
    // Nose: a shaded bridge and two nostrils.
    if (v > 0.55f && v < 0.73f && std::abs(x) < 0.02f + 0.05f * (v - 0.55f) / 0.18f)
        c = glm::mix(c, shade, 0.35f);
    for (float s : {-1.0f, 1.0f})
        if (ell(x, v, s * 0.04f, 0.725f, 0.022f, 0.01f) < 1.0f) return rgb(0x7a3b28);
    // A wide grin along the lip row with a row of teeth like memory chips.
    const float lip = Datacenter::RAM_LIP_V;
    const float smile = 0.012f * (x / 0.2f) * (x / 0.2f);
    if (std::abs(x) < 0.2f) {
        const float top = lip - 0.018f - smile, bot = lip + 0.03f - smile * 0.5f;
        if (v > top && v < bot) {
            if (v < lip - smile + 0.004f) {
                const bool gap = std::fmod(x + 0.2f, 0.05f) < 0.006f;
                return gap ? rgb(0x2a0709) : rgb(0xf2efe6);
            }
            return rgb(0x2a0709);
        }
        if ((v > top - 0.016f && v <= top) || (v >= bot && v < bot + 0.018f)) return rgb(0xb3434f);
    }
    // Rosy cheeks.
    for (float s : {-1.0f, 1.0f})
        if (ell(x, v, s * 0.27f, 0.66f, 0.07f, 0.04f) < 1.0f) c = glm::mix(c, rgb(0xe5736b), 0.35f);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = engine::data_path("assets/textures/ram_face.png");
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    engine::Image img;
    img.width = W;
    img.height = H;
    img.rgba.assign(size_t(W) * H * 4, 0);
    for (int py = 0; py < H; ++py) {
        const float v = (float(py) + 0.5f) / float(H);
        float l, r;
        edges(v, l, r);
        for (int px = 0; px < W; ++px) {
            const float u = (float(px) + 0.5f) / float(W);
            if (u < l || u > r) continue;
            const glm::vec3 c = face_at(u, v);
            img.set(px, py, glm::u8vec4(glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f, 255));
        }
    }
    const bool ok = engine::save_png(out, img);
    std::printf("[ramface] %s %s (%d x %d)\n", ok ? "wrote" : "failed", out.c_str(), W, H);
    return ok ? 0 : 1;
}
