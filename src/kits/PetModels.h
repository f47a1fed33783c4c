#pragma once
// The 3D pet models, built from a pet row's shape keys and colours, and the pet chest, into a caller's
// batch. Frame: standing on y = 0, centred on x = 0, facing -z.
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/core/Json.h"
#include "kits/Batcher.h"

class PetModels {
public:
    static const glm::vec4 C_EYE;
    static const glm::vec4 C_WHITE;
    static const glm::vec4 C_GOLD;

    // The shape keys of a pet row with their defaults.
    struct Keys {
        std::string kind = "quad";
        glm::vec4 c1{1.0f};
        glm::vec4 c2{1.0f};
        glm::vec4 c3{0x88 / 255.0f, 0x88 / 255.0f, 0x88 / 255.0f, 1.0f};
        bool stars = false;
        bool boxy = false, chunky = false, patches = false, stripes = false, face = false, mouth = false;
        std::string snout = "short", ears = "round", tail = "none";
        bool spikes = false, crystals = false, antlers = false, horns = false, horn = false, mane = false;
        std::optional<glm::vec4> beanie;
        bool collar = false, bonk = false, nut = false, moon = false;
        std::string wings;
        bool flame = false, penguin = false;
        std::string beak = "short";
        bool tuft = false, rainbow = false, eye = false, crown = false, glow = false;
    };

    // Keys of a row (a JSON object; anything else reads as no keys). A flag that is not a boolean, a text
    // that is not a string and a colour that is not six-digit hex take the key's default.
    static Keys read(const engine::Json& row);

    static void build(Batcher& b, const engine::Json& row);
    static void build(Batcher& b, const Keys& d);
    // A treasure chest in the sRGB colour col: 0.72 wide, about 0.64 tall, lock toward -z.
    static void chest(Batcher& b, glm::vec4 col);

    static void _eyes(Batcher& b, glm::vec3 head, float r, bool big = false);
    static void _bat_wings(Batcher& b, glm::vec3 root, glm::vec4 col);
    static void _flames(Batcher& b, glm::vec3 at);

private:
    static void _quad(Batcher& b, const Keys& d);
    static void _snout(Batcher& b, const Keys& d, glm::vec3 h, float hr);
    static void _ears(Batcher& b, const Keys& d, glm::vec3 h, float hr);
    static void _tail(Batcher& b, const Keys& d);
    static void _extras(Batcher& b, const Keys& d, glm::vec3 h, float hr);
    static void _bird(Batcher& b, const Keys& d);
    static void _frog(Batcher& b, const Keys& d);
    static void _whale(Batcher& b, const Keys& d);
    static void _blob(Batcher& b, const Keys& d);
};
