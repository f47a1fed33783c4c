// The class-wide cache of the figure's part meshes, keyed by mesh key ("body", "shirt3", "magnet0",
// "pack12"): each built once from the economy tables of the live Game through the model builders, then
// shared by every figure, the crowd, the pets, the pet viewer and the icons. A newly applied economy
// empties it (rows may have changed or gone), and so does a new Game instance.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Mesh;
}
class Game;

class PartMeshes {
public:
    // The cached mesh of a key, built on first request; an unknown kind gives an empty mesh (cached
    // too). A row index outside its table gives an empty mesh that is not cached. Never null.
    static std::shared_ptr<engine::Mesh> get(std::string_view key);
    // The key's shadow caster: the same parts with fewer sides, drawn into the shadow map in its stead
    // (cached and validated as get() is).
    static std::shared_ptr<engine::Mesh> caster(std::string_view key);
    // The rear end (largest z of the bounds) of magnet row i's part mesh; 0.5 for bare hands.
    static float magnet_back(int i);
    // The kind word of a key (trailing digits removed) and its row index (0 without digits, -1 when
    // the digits do not make a usable number).
    static std::string kind_of(std::string_view key);
    static int index_of(std::string_view key);

    // Drops every cached mesh, caster and back extent.
    static void clear();
    // Follows the live Game: when it is another instance than the one the cache was built from, the
    // cache is emptied and bound to that instance's economy changes. Figures call it before they
    // connect to the game's notifications, so the cache is cleared before any of them redraws.
    static void bind();
    static size_t size();

private:
    static std::shared_ptr<engine::Mesh> _build(const Game& g, const std::string& kind, int idx, bool coarse,
                                                bool* valid);
    static std::shared_ptr<engine::Mesh> _fetch(std::string_view key, bool coarse);
};
