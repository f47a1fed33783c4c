// Movement self-tests: held jump, scripted walk, step-up.
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "actors/Player.h"
#include "actors/World.h"
#include "engine/core/Log.h"
#include "engine/physics/StaticBody.h"
#include "scene/Main.h"
#include "scene/SelfTests.h"
#include "worlds/MeadowWorld.h"

// Counts take-offs while jump is held by comparing the player's grounded flag with its previous
// sample: a change from true to false is one jump. Landing adds nothing.
void SelfTests::hold_jump_test() {
    struct S {
        int jumps = 0;
        bool was = false;
    };
    auto s = std::make_shared<S>();
    add(1.0)
        .run([this, s] {
            hold_jump(true);
            // Starting from the real state keeps a player who is already in the air from being
            // counted as a jump.
            s->was = main.player->grounded;
        })
        .during(3.0,
                [this, s](double) {
                    bool g = main.player->grounded;
                    if (s->was && !g) ++s->jumps;
                    s->was = g;
                })
        .run([this, s] {
            hold_jump(false);
            engine::out("holdjump", "%d jumps in 3 s while holding", s->jumps);
            quit();
        });
}

void SelfTests::walk_test(std::vector<glm::vec2> legs) {
    SelfTestScript& sc = add(0.5);
    // Each leg lasts 2.5 s of game time.
    for (glm::vec2 to : legs) sc.during(2.5, [this, to](double) { steer(to, 0.4f); });
    // This step is queued behind the legs, so three legs put it 7.5 s later. The biome is looked
    // up at the exact position; only the logged point is rounded.
    sc.run([this] {
        walk(glm::vec2(0.0f));
        glm::vec2 p(main.player->position.x, main.player->position.z);
        auto* meadow = dynamic_cast<MeadowWorld*>(main.world);
        int biome = meadow ? meadow->biome_at(p) : -9;
        engine::out("walk", "ended at %s, biome %d", point(glm::round(p)).c_str(), biome);
        quit();
    });
}

void SelfTests::step_test() {
    SelfTestScript& sc = add(1.0);
    for (float h : {0.45f, 0.9f}) {
        // The steps run after this loop has ended, so each height needs its own shared handle and
        // peak.
        auto handle = std::make_shared<int>(-1);
        auto top = std::make_shared<float>(0.0f);
        sc.run([this, h, handle] {
              // Raising the centre by half the height rests the box on y = 0: for 0.45 m the
              // centre is at 0.225.
              glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, h / 2.0f, 5.0f));
              *handle = main.world->col_box(t, glm::vec3(3.0f, h, 1.2f));
              place(glm::vec3(0.0f, 0.0f, 7.5f));
          })
            .wait(0.3)
            .during(1.2,
                    [this, top](double) {
                        // The peak height is kept, not the last one, because the player may
                        // already have come down behind the block.
                        walk(glm::vec2(0.0f, -1.0f));
                        *top = std::max(*top, main.player->position.y);
                    })
            .run([this, h, handle, top] {
                walk(glm::vec2(0.0f));
                engine::out("steptest", "block %.2f m: reached y=%.2f (%s)", h, *top,
                            *top > h - 0.05f ? "stepped up" : "blocked");
                // Only the box this test added goes: by its handle, and only while it is still that box.
                engine::StaticBody* body = main.world->collision;
                // Both blocks use the same spot, so this one must go before the next height
                // starts.
                if (*handle >= 0 && *handle < body->shape_count()) {
                    const auto& sh = body->shape(*handle);
                    if (sh.kind == engine::ShapeKind::Box && sh.position().z == 5.0f)
                        body->remove_shape(*handle);
                }
            });
    }
    sc.run([this] { quit(); });
}
