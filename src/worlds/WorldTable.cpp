// World::create lives with the worlds: the actors library cannot see them, the game scene links both.
#include <algorithm>
#include <functional>
#include <utility>

#include "actors/World.h"
#include "engine/core/Log.h"
#include "worlds/IslandsWorld.h"
#include "worlds/MeadowWorld.h"
#include "worlds/TutorialWorld.h"

namespace {

using Builder = std::unique_ptr<World> (*)();

template <class T>
std::unique_ptr<World> make() {
    return std::make_unique<T>();
}

// The fixed table of world builders by id.
const std::pair<const char*, Builder> BUILDERS[] = {
    {"islands", &make<IslandsWorld>},
    {"tutorial", &make<TutorialWorld>},
    {"meadow", &make<MeadowWorld>},
};

}  // namespace

std::unique_ptr<World> World::create(std::string_view id) {
    for (const auto& [key, builder] : BUILDERS) {
        if (id == key) return builder();
    }
    engine::log("world", "no world \"%.*s\", building the islands", int(std::min<size_t>(id.size(), 64)),
                id.data());
    return std::make_unique<IslandsWorld>();
}
