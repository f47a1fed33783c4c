/*
 * Follows a batch through commit and instance into engine objects. commit leaves the batch intact,
 * so it can be repeated, and instance puts the resulting mesh on a new node under the given
 * parent.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "kits/Batcher.h"
#include "kits/Low.h"

TEST(BatcherCommit, EmptyBatchGivesAMeshWithoutSurfaces) {
    Batcher b;
    auto mesh = b.commit();
    // An empty batch still yields a mesh, so callers need no null check for it.
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->surface_count(), 0u);
}

TEST(BatcherCommit, OneSurfaceWithTheWorldMaterialAndRepeatable) {
    Batcher b;
    b.add(Low::box(), Low::xf({0, 0, 0}), glm::vec4(1, 0, 0, 1));
    auto first = b.commit();
    auto second = b.commit();
    ASSERT_EQ(first->surface_count(), 1u);
    ASSERT_EQ(second->surface_count(), 1u);
    // Separate mesh objects with equal data; only the material is shared.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->surface_material(0), Low::material());
    EXPECT_EQ(first->surface_data(0).positions, second->surface_data(0).positions);
    EXPECT_EQ(first->surface_data(0).colors, b.cols);
    // The test never set uv2; committing filled it to the vertex count.
    EXPECT_EQ(first->surface_data(0).uv2.size(), b.verts.size());
    EXPECT_EQ(first->triangle_count(), 12);
    EXPECT_EQ(Low::material(), Low::material());
    EXPECT_EQ(Low::plain_material(), Low::plain_material());
    EXPECT_NE(Low::material(), Low::plain_material());
}

TEST(BatcherCommit, InstanceAddsAMeshNodeWithItsShadowSetting) {
    engine::Node root;
    Batcher b;
    b.add(Low::cyl(6), Low::xf({0, 1, 0}), glm::vec4(1));
    auto* lit = b.instance(&root);
    // The second argument controls shadow casting, which is on when omitted.
    auto* flat = b.instance(&root, false);
    ASSERT_NE(lit, nullptr);
    EXPECT_TRUE(lit->cast_shadow);
    EXPECT_FALSE(flat->cast_shadow);
    EXPECT_EQ(lit->mesh->surface_count(), 1u);
    EXPECT_EQ(flat->mesh->triangle_count(), static_cast<int64_t>(b.triangle_count()));
}
