// Model sheet: every magnet, backpack, pet row, chest, hat, shoe and the body parts, each lit and seen
// from a fixed front and back angle, laid out in one PNG.
//   quillory-modelsheet [out.png] [section] [cell] [models per row]
// (default modelsheet.png in the working folder, every section, 112 px cells)
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Image.h"
#include "engine/platform/Window.h"
#include "engine/render/Node3D.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "kits/BackpackModels.h"
#include "kits/Batcher.h"
#include "kits/ColorOps.h"
#include "kits/Low.h"
#include "kits/MagnetModels.h"
#include "kits/OutfitModels.h"
#include "kits/PetModels.h"

namespace {

// Turns the economy table and the kits' model lists into named build closures, then runs them one
// by one through a single lit render target. sections() gathers the closures by group. main()
// filters the groups, counts rows to size the sheet, and for an item batches the mesh, frames it
// from its bounding box, renders it twice and copies both pictures into neighbouring cells. kCell
// and kPerRow are shared by the sizing and the placing, so main() settles both from the arguments
// before it works out a position.
int kCell = 112;
int kPerRow = 10;  // models per sheet row (two cells each)

// One model to draw. build appends its geometry to the Batcher it is handed; it runs after
// sections() has returned, so a closure stored here must hold copies of what it uses and no
// reference to that function's locals.
struct Item {
    std::string name;
    std::function<void(Batcher&)> build;
};

struct Section {
    std::string name;
    std::vector<Item> items;
};

// Reads a colour from a table row. def is used twice: as the text when the row gives none, and,
// already converted, as the fallback colour passed to the outer hex call.
glm::vec4 hex_of(const engine::Json& row, const char* key, const char* def) {
    return ColorOps::hex(engine::jstr(row, key, def), ColorOps::hex(def));
}

std::vector<Section> sections(const engine::Json& econ) {
    std::vector<Section> out;
    auto rows = [&](const char* key) {
        std::vector<engine::Json> r;
        // A table that is absent or not an array gives an empty list, so its section ends up with
        // fewer or no items instead of stopping the tool.
        if (const engine::Json* a = engine::jarr(engine::jget(econ, key)))
            for (const auto& row : *a) r.push_back(row);
        return r;
    };
    Section mag{"magnets", {}};
    auto mrows = rows("magnets");
    for (auto m : MagnetModels::MODELS) {
        // Defaults for a model that no economy row mentions. The search below has no break, so if
        // two rows name the same model, the later one sets the colours.
        glm::vec4 body = ColorOps::hex("e8413a"), tip = ColorOps::hex("e6e8ec");
        for (const auto& r : mrows)
            if (engine::jstr(r, "model", "") == m) {
                body = hex_of(r, "body", "e8413a");
                tip = hex_of(r, "tip", "e6e8ec");
            }
        mag.items.push_back({std::string(m), [=](Batcher& b) { MagnetModels::build(b, m, body, tip); }});
    }
    out.push_back(mag);
    Section bag{"backpacks", {}};
    auto brows = rows("backpacks");
    for (auto m : BackpackModels::MODELS) {
        glm::vec4 col = ColorOps::hex("b86e3a");
        for (const auto& r : brows)
            if (engine::jstr(r, "model", "") == m) col = hex_of(r, "color", "b86e3a");
        bag.items.push_back({std::string(m), [=](Batcher& b) { BackpackModels::build(b, m, col); }});
    }
    out.push_back(bag);
    Section pets{"pets", {}};
    // r refers into a temporary list that dies with this loop, but capturing by value copies the
    // whole row into the closure, so the pet can still be built later.
    for (const auto& r : rows("pets"))
        pets.items.push_back({engine::jstr(r, "name", "?"), [=](Batcher& b) { PetModels::build(b, r); }});
    out.push_back(pets);
    Section chests{"chests", {}};
    for (const auto& r : rows("chests")) {
        glm::vec4 col = hex_of(r, "color", "a0642c");
        chests.items.push_back({engine::jstr(r, "name", "?"), [=](Batcher& b) { PetModels::chest(b, col); }});
    }
    out.push_back(chests);
    Section hats{"hats", {}}, shoes{"shoes", {}};
    for (const auto& r : rows("hats")) {
        std::string m = engine::jstr(r, "model", "");
        // A row with an empty model has no shape to build, so it gets no cell.
        if (m.empty()) continue;
        glm::vec4 col = hex_of(r, "color", "ffffff");
        hats.items.push_back({m, [=](Batcher& b) { OutfitModels::hat(b, m, col); }});
    }
    for (const auto& r : rows("shoes")) {
        std::string m = engine::jstr(r, "model", "");
        if (m.empty()) continue;
        glm::vec4 col = hex_of(r, "color", "ffffff");
        shoes.items.push_back({m, [=](Batcher& b) { OutfitModels::shoe(b, m, col); }});
    }
    out.push_back(hats);
    out.push_back(shoes);
    glm::vec4 shirt = ColorOps::hex("3a7bd5"), pants = ColorOps::hex("2d3e50");
    Section body{"body", {}};
    body.items.push_back({"body", [](Batcher& b) { OutfitModels::body(b); }});
    // Parts appended to the same Batcher become one mesh, so the clothed body shares one bounding
    // box, one pair of cells and one triangle count.
    body.items.push_back({"body+shirt+pants", [=](Batcher& b) {
                              OutfitModels::body(b);
                              OutfitModels::shirt(b, shirt);
                              OutfitModels::pants_top(b, pants);
                          }});
    body.items.push_back({"arm", [](Batcher& b) { OutfitModels::arm(b); }});
    body.items.push_back({"arm+sleeve", [=](Batcher& b) {
                              OutfitModels::arm(b);
                              OutfitModels::sleeve(b, shirt);
                          }});
    body.items.push_back({"arm_r", [](Batcher& b) { OutfitModels::arm_r(b); }});
    body.items.push_back({"leg", [](Batcher& b) { OutfitModels::leg(b); }});
    body.items.push_back({"leg+pants", [=](Batcher& b) {
                              OutfitModels::leg(b);
                              OutfitModels::pants_leg(b, pants);
                          }});
    // Where leg, trousers and shoe meet.
    for (const char* m : {"flipflop", "sneaker", "winged"})
        body.items.push_back({std::string("leg+pants+") + m, [=](Batcher& b) {
                                  // m is a copied pointer to a string literal, which lives as long
                                  // as the program, so the closure may keep it. The three names
                                  // come out as "leg+pants+flipflop" and so on.
                                  OutfitModels::leg(b);
                                  OutfitModels::pants_leg(b, pants);
                                  OutfitModels::shoe(b, m, ColorOps::hex("e8413a"));
                              }});
    out.push_back(body);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "modelsheet.png";
    std::string only = argc > 2 ? argv[2] : "";
    // Text that is not a number reads as 0 and is clamped up to the lower bound, so the cell is at
    // least 32 px and a row holds at least one model. The divisions by kPerRow below rely on that.
    if (argc > 3) kCell = std::clamp(std::atoi(argv[3]), 32, 512);
    if (argc > 4) kPerRow = std::clamp(std::atoi(argv[4]), 1, 64);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        engine::log("modelsheet", "no video: %s", SDL_GetError());
        return 1;
    }
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    // The window stays hidden; it is opened for the graphics context that the renderer draws with.
    cfg.hidden = true;
    auto win = engine::Window::open(cfg);
    if (!win) return 1;
    auto text = engine::read_file(engine::data_path("data/economy.json"));
    auto econ = text ? engine::json_parse(*text) : std::nullopt;
    if (!econ) {
        engine::log("modelsheet", "data/economy.json missing or not JSON");
        return 1;
    }
    auto secs = sections(*econ);
    if (!only.empty()) std::erase_if(secs, [&](const Section& s) { return s.name != only; });

    int rows = 0;
    // Rounds up to whole rows: 23 items at 10 per row give (23 + 9) / 10 = 3. An empty section
    // takes no row.
    for (const auto& s : secs) rows += int((s.items.size() + kPerRow - 1) / kPerRow);
    engine::Image sheet(kCell * 2 * kPerRow, kCell * rows);
    // Setting all bytes to 255 makes the sheet opaque white, so a cell that is never drawn stands
    // out from the grey background of the rendered ones.
    for (auto& b : sheet.rgba) b = 255;

    engine::RenderTarget rt({kCell, kCell});
    rt.msaa = 4;
    rt.clear_color = engine::color_hex("d8dde3");
    auto* env = rt.add<engine::WorldEnvironment>();
    env->environment->ambient_color = engine::color_hex("e6f2ff");
    env->environment->ambient_energy = 0.75f;
    auto* sun = rt.add<engine::DirectionalLight3D>();
    sun->look_at(glm::normalize(glm::vec3(0.35f, -0.8f, 0.5f)));  // from above, front and left
    sun->shadow = true;
    sun->shadow_opacity = 0.5f;
    sun->shadow_max_distance = 10.0f;
    auto* cam = rt.add<engine::Camera3D>();
    // Without perspective the front and back pictures show a model at the same scale, and
    // cam->size alone decides how much fits.
    cam->projection = engine::Projection::ORTHOGONAL;
    auto* holder = rt.add<engine::Node3D>();
    engine::Renderer::get().shadow_map_size = 1024;

    int row = 0;
    int missing = 0;
    for (const auto& s : secs) {
        for (size_t i = 0; i < s.items.size(); ++i) {
            const Item& it = s.items[i];
            Batcher b;
            it.build(b);
            // A model owns two columns. With 10 per row, item 13 lands in columns 6 and 7 of its
            // section's second row (cx = 3 * 2, cy = row + 1).
            int cx = int(i % kPerRow) * 2, cy = row + int(i / kPerRow);
            // An empty batch has no box to frame, so it is skipped before a node is made. Its
            // cells stay white, and later models keep their places because the position comes from
            // i.
            if (b.vertex_count() == 0) {
                engine::log("modelsheet", "%s %s: no triangles", s.name.c_str(), it.name.c_str());
                ++missing;
                continue;
            }
            while (holder->child_count()) holder->remove_child(holder->child(0));
            // The previous model has just been taken off holder; otherwise it would show up in
            // this one's picture. Lights and camera sit beside holder and stay in place.
            auto* node = b.instance(holder);
            node->material_override = Low::plain_material();
            engine::AABB box = node->mesh->aabb();
            glm::vec3 c = box.center();
            // Half the box diagonal is the radius of a sphere around the model, so the framing
            // holds from any angle. A 1 x 2 x 2 box has diagonal 3, so r = 1.5, the view size is
            // 3.15 and the camera stands 6 away. The floor of 0.05 keeps a tiny or flat model from
            // collapsing the view.
            float r = std::max(glm::length(box.size()) * 0.5f, 0.05f);
            cam->size = r * 2.1f;
            cam->near = 0.01f;
            // From 4r away the sphere lies between 3r and 5r in depth, well inside this far plane.
            cam->far = r * 8.0f;
            // Figures face -z: the front view looks from -z, the back view from +z, both from above.
            const glm::vec3 dirs[2] = {glm::normalize(glm::vec3(0.55f, 0.45f, -1.0f)),
                                       glm::normalize(glm::vec3(-0.55f, 0.45f, 1.0f))};
            // Both views share one target, so the pixels are copied to the sheet before the next
            // render overwrites them.
            for (int a = 0; a < 2; ++a) {
                cam->position = c + dirs[a] * (r * 4.0f);
                cam->look_at(c);
                engine::Renderer::get().render_target(rt);
                engine::Image img = rt.read_pixels();
                sheet.blit(img, (cx + a) * kCell, cy * kCell);
            }
            std::printf("[modelsheet] %s %s tris=%zu box=(%.2f %.2f %.2f)..(%.2f %.2f %.2f)\n",
                        s.name.c_str(), it.name.c_str(), b.triangle_count(), box.min.x, box.min.y, box.min.z,
                        box.max.x, box.max.y, box.max.z);
        }
        // Must round exactly as the counting pass above did, or the sections would drift away from
        // the height the sheet was given.
        row += int((s.items.size() + kPerRow - 1) / kPerRow);
    }
    bool ok = engine::save_png(path, sheet);
    std::printf("[modelsheet] %s %s (%dx%d, %d empty)\n", ok ? "saved" : "failed", path.c_str(), sheet.width,
                sheet.height, missing);
    win.reset();
    SDL_Quit();
    // The exit code reflects the saving alone; models without triangles are logged and counted but
    // do not fail the run.
    return ok ? 0 : 1;
}
