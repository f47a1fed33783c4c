#pragma once
// Internal to the collision layer: the Bullet objects behind spaces and shape entries.
#include <btBulletCollisionCommon.h>

#include <memory>

#include "engine/physics/PhysicsSpace.h"
#include "engine/physics/StaticBody.h"

namespace engine {

inline btVector3 to_bt(glm::vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 to_glm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}

// The space only answers queries and never pairs bodies, so the contact pools stay small: Bullet's defaults
// (4096 manifolds and algorithms, 3.6 MB) are written in full when the space is made. A pool that runs out
// takes from the heap.
inline btDefaultCollisionConstructionInfo query_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
}

struct PhysicsSpace::Impl {
    btDefaultCollisionConfiguration config{query_pools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

struct StaticBody::Entry {
    StaticBody* body = nullptr;
    int index = -1;       // place in the body's list, kept current on removal
    bool enabled = true;  // in the collision world
    CollisionShape shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> bt_shape;
    btCollisionObject object;
};

// The hit record of a Bullet object that belongs to a static body entry.
Hit hit_of(const btCollisionObject* obj, glm::vec3 point, glm::vec3 normal, float fraction);

}  // namespace engine
