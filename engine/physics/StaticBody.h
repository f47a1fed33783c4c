#pragma once
// A static collision body: an ordered list of shape entries on one collision layer. Entries keep the
// order they were added in; removing one keeps the order of the rest.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/physics/PhysicsSpace.h"
#include "engine/physics/Shapes.h"

namespace engine {

class StaticBody : public Node {
public:
    // Without a space the body makes its own; bodies that share a space collide with the same queries.
    explicit StaticBody(std::string node_name = "StaticBody", std::shared_ptr<PhysicsSpace> space = nullptr);
    ~StaticBody() override;

    const std::shared_ptr<PhysicsSpace>& space() const { return _space; }

    // Layer bits the body lies on and the mask it would collide with (default 1 and 1).
    uint32_t layer() const { return _layer; }
    uint32_t mask() const { return _mask; }
    void set_layer(uint32_t layer);
    void set_mask(uint32_t mask) { _mask = mask; }

    // Appends an entry and returns its index. An empty or degenerate soup adds nothing (returns -1).
    int add_shape(CollisionShape shape);
    int shape_count() const { return static_cast<int>(_entries.size()); }
    const CollisionShape& shape(int i) const;
    // Out-of-range indices are ignored.
    void remove_shape(int i);
    // A disabled entry keeps its index and shape but no query meets it (out-of-range indices are ignored).
    void set_shape_enabled(int i, bool on);
    bool is_shape_enabled(int i) const;
    void clear_shapes();

    struct Entry;
    int index_of(const Entry* e) const;

private:
    std::shared_ptr<PhysicsSpace> _space;
    std::vector<std::unique_ptr<Entry>> _entries;
    uint32_t _layer = 1;
    uint32_t _mask = 1;
};

}  // namespace engine
