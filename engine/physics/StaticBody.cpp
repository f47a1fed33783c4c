/*
 * Keeps a body's shape entries and mirrors the enabled ones as static objects in a PhysicsSpace
 * that other bodies may share. add_shape validates a shape, builds its Bullet geometry and
 * registers the object with a pointer back to the entry, from which queries read the body and
 * index. Bullet holds raw pointers into the entries, so each is allocated on its own and leaves
 * the world before it is freed.
 */
#include "engine/physics/StaticBody.h"

#include <cmath>

#include "engine/physics/BulletBridge.h"

namespace engine {
namespace {

bool finite3(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Bullet wants a rigid placement: the basis is orthonormalised, any scale in it dropped.
btTransform rigid(const glm::mat4& m) {
    glm::vec3 x(m[0]), y(m[1]);
    if (glm::length(x) < 1e-6f || glm::length(y) < 1e-6f) {
        x = {1, 0, 0};
        y = {0, 1, 0};
    }
    x = glm::normalize(x);
    // x keeps its direction, y loses its part along x, and z is rebuilt from both, so the third
    // column of m is not read.
    y = glm::normalize(y - x * glm::dot(x, y));
    glm::vec3 z = glm::cross(x, y);
    // The constructor takes rows, so the three axes end up as columns.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return btTransform(basis, to_bt(glm::vec3(m[3])));
}

}  // namespace

StaticBody::StaticBody(std::string node_name, std::shared_ptr<PhysicsSpace> space)
    : Node(std::move(node_name)), _space(space ? std::move(space) : std::make_shared<PhysicsSpace>()) {}

StaticBody::~StaticBody() {
    // The space may outlive this body, and its world must not keep pointers to freed entries.
    clear_shapes();
}

void StaticBody::set_layer(uint32_t layer) {
    _layer = layer;
    for (auto& e : _entries) {
        // Disabled entries have no proxy; they take the new layer when they are enabled again.
        if (auto* proxy = e->object.getBroadphaseHandle()) proxy->m_collisionFilterGroup = int(layer);
    }
}

int StaticBody::add_shape(CollisionShape shape) {
    auto e = std::make_unique<Entry>();
    e->body = this;
    btTransform placement = rigid(shape.transform);
    switch (shape.kind) {
        case ShapeKind::Plane: {
            glm::vec3 n = glm::normalize(glm::vec3(shape.transform[1]));
            glm::vec3 p = shape.position();
            if (!finite3(n) || !finite3(p)) return -1;
            e->bt_shape = std::make_unique<btStaticPlaneShape>(to_bt(n), glm::dot(n, p));
            // Normal and distance already hold the placement, so keeping the transform would apply
            // it twice. For a plane through (0,2,0) facing up, the distance is 2.
            placement.setIdentity();
            break;
        }
        case ShapeKind::Cylinder: {
            float r = std::fabs(shape.size.x), h = std::fabs(shape.size.y);
            // Written as !(r > 0) so that NaN is rejected too.
            if (!(r > 0.0f) || !(h > 0.0f) || !std::isfinite(r + h)) return -1;
            e->bt_shape = std::make_unique<btCylinderShape>(btVector3(r, h * 0.5f, r));
            break;
        }
        case ShapeKind::Box: {
            glm::vec3 half = glm::abs(shape.size) * 0.5f;
            if (!finite3(half) || !(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f)) return -1;
            e->bt_shape = std::make_unique<btBoxShape>(to_bt(half));
            break;
        }
        case ShapeKind::Triangles: {
            e->mesh = std::make_unique<btTriangleMesh>();
            const auto& c = shape.corners;
            // One or two leftover corners are ignored: 7 corners give at most 2 triangles.
            for (size_t i = 0; i + 2 < c.size(); i += 3) {
                if (!finite3(c[i]) || !finite3(c[i + 1]) || !finite3(c[i + 2])) continue;
                if (glm::length(glm::cross(c[i + 1] - c[i], c[i + 2] - c[i])) < 1e-9f) continue;
                e->mesh->addTriangle(to_bt(c[i]), to_bt(c[i + 1]), to_bt(c[i + 2]), false);
            }
            if (e->mesh->getNumTriangles() == 0) return -1;
            // The shape refers to the mesh without owning it, so the entry keeps both.
            e->bt_shape = std::make_unique<btBvhTriangleMeshShape>(e->mesh.get(), true);
            placement.setIdentity();
            shape.transform = glm::mat4(1.0f);
            break;
        }
    }
    e->shape = std::move(shape);
    e->object.setCollisionShape(e->bt_shape.get());
    e->object.setWorldTransform(placement);
    e->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    e->object.setUserPointer(e.get());
    e->index = shape_count();
    _space->impl().world.addCollisionObject(&e->object, int(_layer), -1);
    _entries.push_back(std::move(e));
    return shape_count() - 1;
}

const CollisionShape& StaticBody::shape(int i) const {
    static const CollisionShape none;
    return i >= 0 && i < shape_count() ? _entries[size_t(i)]->shape : none;
}

void StaticBody::remove_shape(int i) {
    if (i < 0 || i >= shape_count()) return;
    if (_entries[size_t(i)]->enabled)
        _space->impl().world.removeCollisionObject(&_entries[size_t(i)]->object);
    _entries.erase(_entries.begin() + i);
    // Removing entry 1 of 4 moves entries 2 and 3 to 1 and 2, and their stored index must follow.
    for (size_t k = size_t(i); k < _entries.size(); ++k) _entries[k]->index = int(k);
}

void StaticBody::set_shape_enabled(int i, bool on) {
    if (i < 0 || i >= shape_count()) return;
    Entry& e = *_entries[size_t(i)];
    // Keeps an object from being added to the world or removed from it twice.
    if (e.enabled == on) return;
    e.enabled = on;
    if (on)
        _space->impl().world.addCollisionObject(&e.object, int(_layer), -1);
    else
        _space->impl().world.removeCollisionObject(&e.object);
}

bool StaticBody::is_shape_enabled(int i) const {
    return i >= 0 && i < shape_count() && _entries[size_t(i)]->enabled;
}

void StaticBody::clear_shapes() {
    while (!_entries.empty()) remove_shape(shape_count() - 1);
}

int StaticBody::index_of(const Entry* e) const {
    return e && e->body == this ? e->index : -1;
}

}  // namespace engine
