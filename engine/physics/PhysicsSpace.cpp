/*
 * Passes ray, sweep and overlap queries to a Bullet collision world and turns Bullet's results
 * into Hit values. Each query rejects non-finite positions, and filters by comparing its mask with
 * the layer an object was added under. hit_of follows the object's user pointer back to the
 * StaticBody entry it belongs to, so that pointer must be null or refer to a live entry for as
 * long as the object is in the world.
 */
#include "engine/physics/PhysicsSpace.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletBridge.h"

namespace engine {

// An object without a user pointer still gives a hit, but with body null, shape -1 and the default
// kind.
Hit hit_of(const btCollisionObject* obj, glm::vec3 point, glm::vec3 normal, float fraction) {
    Hit h;
    h.point = point;
    h.normal = normal;
    h.fraction = fraction;
    if (const auto* e = static_cast<const StaticBody::Entry*>(obj->getUserPointer())) {
        h.kind = e->shape.kind;
        if (h.kind == ShapeKind::Box || h.kind == ShapeKind::Cylinder) h.shape_position = e->shape.position();
        h.body = e->body;
        h.shape = e->body->index_of(e);
    }
    return h;
}

namespace {

bool finite3(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    btVector3 motion;
    const btCollisionObject* object = nullptr;
    btVector3 normal, point;

    // Returning the unchanged closest fraction skips a contact and lets a later one win. A floor
    // normal (0,1,0) against motion (2,0,0) gives 0, which is not below -0.000002, so sliding
    // along the floor is no hit.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        btVector3 n = normal_in_world
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Grazing or leaving contacts do not stop the motion.
        if (n.dot(motion) >= -1e-6f * motion.length()) return m_closestHitFraction;
        object = r.m_hitCollisionObject;
        normal = n;
        point = r.m_hitPointLocal;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    const std::function<void(const Hit&, float)>* visit = nullptr;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        float dist = cp.getDistance();
        if (dist >= 0.0f) return 0;
        // The normal points from b toward a; turn it to point toward the capsule.
        bool self_is_a = a->getCollisionObject() == self;
        btVector3 n = self_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        const btCollisionObject* other = self_is_a ? b->getCollisionObject() : a->getCollisionObject();
        btVector3 p = self_is_a ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        (*visit)(hit_of(other, to_glm(p), to_glm(n.normalized()), 0.0f), -dist);
        return 0;
    }
};

}  // namespace

PhysicsSpace::PhysicsSpace() : _impl(std::make_unique<Impl>()) {}
// Defaulted here because unique_ptr needs the complete Impl to destroy it.
PhysicsSpace::~PhysicsSpace() = default;

// Disabled entries are out of the world and so not counted.
int PhysicsSpace::object_count() const {
    return _impl->world.getNumCollisionObjects();
}

std::optional<Hit> PhysicsSpace::ray(glm::vec3 from, glm::vec3 to, uint32_t mask) const {
    if (!finite3(from) || !finite3(to) || from == to) return std::nullopt;
    btCollisionWorld::ClosestRayResultCallback cb(to_bt(from), to_bt(to));
    // Group -1 has all bits set and entries are added with mask -1, so the layer test alone
    // decides: mask 5 finds layer 1, mask 4 does not.
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = int(mask);
    _impl->world.rayTest(to_bt(from), to_bt(to), cb);
    if (!cb.hasHit()) return std::nullopt;
    glm::vec3 n = glm::normalize(to_glm(cb.m_hitNormalWorld));
    // A normal that points along the ray is turned round, so that it faces the query.
    if (glm::dot(n, to - from) > 0.0f) n = -n;
    return hit_of(cb.m_collisionObject, to_glm(cb.m_hitPointWorld), n, cb.m_closestHitFraction);
}

std::optional<Hit> PhysicsSpace::sweep_capsule(float radius, float height, glm::vec3 from, glm::vec3 to,
                                               uint32_t mask) const {
    if (!finite3(from) || !finite3(to) || glm::length(to - from) < 1e-7f) return std::nullopt;
    // Bullet's capsule height leaves out the two caps: radius 0.4 and height 1.8 give 1.0, and a
    // height under two radii gives a sphere.
    btCapsuleShape shape(radius, std::max(0.0f, height - 2.0f * radius));
    SweepCallback cb;
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = int(mask);
    cb.motion = to_bt(to - from);
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(to_bt(from));
    b.setOrigin(to_bt(to));
    _impl->world.convexSweepTest(&shape, a, b, cb, 0.0f);
    if (!cb.object) return std::nullopt;
    return hit_of(cb.object, to_glm(cb.point), glm::normalize(to_glm(cb.normal)), cb.m_closestHitFraction);
}

void PhysicsSpace::overlap_capsule(float radius, float height, glm::vec3 center, uint32_t mask,
                                   const std::function<void(const Hit&, float)>& visit) const {
    if (!finite3(center)) return;
    btCapsuleShape shape(radius, std::max(0.0f, height - 2.0f * radius));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    btTransform t;
    t.setIdentity();
    t.setOrigin(to_bt(center));
    probe.setWorldTransform(t);
    OverlapCallback cb;
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = int(mask);
    cb.self = &probe;
    cb.visit = &visit;
    // The probe is not added to the world. visit runs inside this call, once per penetrating
    // contact point, so one shape can be reported more than once.
    _impl->world.contactTest(&probe, cb);
}

}  // namespace engine
