// The RAM monster room behind the server halls: the pit with its sliding hatch, the head and jaw nodes in
// it, the label, the side walls with the storage rooms behind them, and the table lookup of the stomps.
#include <cmath>

#include "worlds/MeadowWorld.h"

int MeadowWorld::ram_table_at(glm::vec3 p) const {
    for (size_t i = 0; i < ram_tables.size(); ++i) {
        const RamTable& t = ram_tables[i];
        if (p.y < t.pos.y - 0.4f) continue;
        const float u = p.x - t.pos.x, w = p.z - t.pos.z;
        const float c = std::cos(t.yaw), s = std::sin(t.yaw);
        const float along = u * c - w * s, across = u * s + w * c;
        if (std::abs(along) < RAM_TABLE.x * 0.5f + 0.3f && std::abs(across) < RAM_TABLE.z * 0.5f + 0.3f)
            return int(i);
    }
    return -1;
}
