// The exchange hall's roof: its own mesh and title on render layer 2, hidden by the game scene while the
// player is inside so the camera sees in, and left out of the minimap's capture.
#include <algorithm>
#include <cmath>

#include "engine/render/Node3D.h"
#include "engine/text/Label3D.h"
#include "kits/Low.h"
#include "worlds/BullMarket.h"
#include "worlds/MeadowWorld.h"

// Gathers all the flat roof geometry in one local Batcher and turns it into a single mesh under
// the new node at the end. The node is kept in roof so that other methods can reach the whole
// group, title included.
void BullMarket::_roof() {
    auto* node = w->add<engine::Node3D>();
    node->name = "HallRoof";
    roof = node;
    Batcher bt;
    // Dividing by CS turns the wall's thickness, measured square to a slanted side, into a reach
    // along u, so the deck covers the side walls to their outer faces.
    const float y = ROOF_Y, out = WALL_T / CS;
    auto flat = [&](glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, float h, glm::vec4 colour) {
        bt.quad(V(a.x, h, a.y), V(b.x, h, b.y), V(c.x, h, c.y), V(d.x, h, d.y), colour);
    };
    // Strips are 5 deep and the last is cut off at the back wall's outer face; the 1e-3 margin
    // keeps rounding from adding a sliver. While v0 is positive, int(v0 / 5) rises by one per
    // strip, which alternates the two greys.
    for (float v0 = VF - 1.0f; v0 < VB + WALL_T - 1e-3f; v0 += 5.0f) {
        const float v1 = std::min(v0 + 5.0f, VB + WALL_T);
        const glm::vec4 c = col(int(v0 / 5.0f) % 2 == 0 ? 0x4a4e57 : 0x454951);
        flat({uw(v0) - out, v0}, {ue(v0) + out, v0}, {ue(v1) + out, v1}, {uw(v1) - out, v1}, y, c);
    }
    flat({C0 - 8.0f, 80.0f}, {C0 + 8.0f, 80.0f}, {C0 + 8.0f, 108.0f}, {C0 - 8.0f, 108.0f}, y + 0.05f,
         col(0x9fc6dc));
    for (float v = 80.0f; v <= 108.0f + 1e-3f; v += 3.5f)
        _bx(bt, X(C0, y + 0.1f, v), glm::vec3(0.0f), {16.0f, 0.1f, 0.12f}, col(0x2f343c));
    for (float du : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f})
        _bx(bt, X(C0 + du, y + 0.1f, 94.0f), glm::vec3(0.0f), {0.12f, 0.1f, 28.0f}, col(0x2f343c));
    // The corners run round the outline in order, because the loop below joins each one to the
    // next and the last back to the first.
    const glm::vec2 corner[4] = {{uw(71.0f) - out, 71.0f},
                                 {ue(71.0f) + out, 71.0f},
                                 {ue(117.8f) + out, 117.8f},
                                 {uw(117.8f) - out, 117.8f}};
    for (int k = 0; k < 4; ++k) {
        const glm::vec2 a = corner[k], c = corner[(k + 1) % 4];
        _bx(bt, _seg_t(a, c, y + 0.25f), glm::vec3(0.0f), {0.6f, 0.5f, glm::length(c - a) + 0.6f},
            col(LIME_D));
    }
    for (float v : {84.0f, 100.0f})
        for (float du : {-17.0f, 17.0f}) {
            const glm::mat4 t = X(C0 + du, y, v);
            _bx(bt, t, {0.0f, 0.6f, 0.0f}, {3.0f, 1.2f, 1.8f}, col(0xc2c6cc));
            for (float s : {-0.75f, 0.75f})
                bt.add(Low::cyl(12), t * Low::xf({s, 1.225f, 0.0f}, glm::vec3(0.0f), {0.62f, 0.05f, 0.62f}),
                       col(0x2a2e36));
        }
    auto* mesh = bt.instance(node, false);
    mesh->name = "HallRoofMesh";
    mesh->layers = 2;
    auto* title = _title(node, "BULL MARKET EXCHANGE", V(C0, y + 0.08f, 76.0f), 150, 24, 0.02f);
    title->name = "Label_HallRoof";
    title->rotation = glm::vec3(-float(M_PI) / 2.0f, 0.0f, 0.0f);
    title->layers = 2;
}
