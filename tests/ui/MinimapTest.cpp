/*
 * Checks the round map of the game screen: its layout, the conversion from world metres to pixels,
 * touch and mouse handling, the top-down picture and the marks over it. The fixture puts a world
 * and a player into a scene, hands the scene and world to a Minimap and drives frames by hand. The
 * map blends between small (_k = 0) and large (_k = 1), and moves towards whichever state expanded
 * names. Several cases write _k, _pan or _center_w directly and read the result before another
 * frame can compute them again.
 */
#include "actors/Player.h"
#include "actors/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Node3D.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "kits/ColorOps.h"
#include "kits/UIKit.h"
#include "tests/engine/render/GLTestWindow.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/Hud.h"
#include "ui/Minimap.h"
#include "ui/SceneRoot.h"

using glm::vec2;
using glm::vec3;
using namespace test_events;

namespace {

// A scene root with just enough behaviour for the map: a test fills hide with the nodes the
// picture must leave out, and set_ui_hidden only records the flag. The pointers in hide are
// borrowed, so a test must drop an entry before its node is freed.
class TestRoot : public SceneRoot {
public:
    std::vector<engine::Node3D*> hide;
    std::vector<engine::Node3D*> minimap_hide_nodes() override { return hide; }
    void set_ui_hidden(bool v) override { ui_hidden = v; }
};

class MinimapTest : public wintest::WindowEnv {
protected:
    // Runs offline. The scene gets its world and player before the map is set up with it, and the
    // closing frame runs the layout, so centre() and diameter() have a real rectangle to work from
    // when a test begins.
    void SetUp() override {
        WindowEnv::SetUp();
        start();
        scene = add(std::make_unique<TestRoot>());
        world = scene->add<World>();
        me = scene->add<Player>();
        me->showcase = true;
        scene->player = me;
        map = add(std::make_unique<Minimap>());
        map->setup(scene, world, UIKit::title_font());
        frame();
    }
    // A picture without rendering, for the layout and touch tables (needs a GL context).
    void fake_picture() {
        // hit() refuses every point while there is no picture, so a 4 x 4 texture is enough to
        // switch input on. The rectangle is set along with it because panning is limited by
        // map_rect.
        map->map_rect = world->map_bounds();
        map->picture = engine::Texture::from_image(engine::Image(4, 4));
        frame();
    }
    // Borrowed pointers: the tree owns all four objects, and they stay valid until TearDown
    // empties its root.
    TestRoot* scene = nullptr;
    World* world = nullptr;
    Player* me = nullptr;
    Minimap* map = nullptr;
};

// Sets the blend _k by hand and compares the circle with worked positions in the 720 x 1280
// window.
TEST_F(MinimapTest, LayoutOfTheSmallAndTheLargeMap) {
    struct Case {
        float k;
        vec2 centre;
        float d;
    };
    // The small circle has radius 95, which puts its centre at (587, 237); the large one is
    // centred at (360, 438). Both centre and diameter blend linearly, so _k = 0.5 gives a diameter
    // of (190 + 640) / 2 = 415 and a centre of (473.5, 337.5).
    const std::vector<Case> cases = {
        {0.0f, {720 - 38 - 95, 38 + 104 + 95}, 190},
        {1.0f, {360, 38 + 80 + 320}, 640},
        {0.5f, {(587 + 360) / 2.0f, (237 + 438) / 2.0f}, 415},
    };
    for (const Case& c : cases) {
        map->_k = c.k;
        EXPECT_EQ(map->centre(), c.centre) << c.k;
        EXPECT_FLOAT_EQ(map->diameter(), c.d);
        EXPECT_EQ(map->circle_rect(), engine::Rect2(c.centre - vec2(c.d / 2), vec2(c.d)));
    }
    map->_k = 0;
    const float s = 46;
    const engine::Rect2 r = map->circle_rect();
    // The magnifier hangs over the top right of the circle's box. With the small map the box ends
    // at x = 682 and starts at y = 142, so the 46 px square begins at (647.5, 137.4).
    EXPECT_EQ(map->magnifier_rect(), engine::Rect2(r.end().x - 0.75f * s, r.pos.y - 0.1f * s, s, s));
    // In a landscape window the large map is centred in the screen.
    map->set_anchors_preset(engine::Preset::TOP_LEFT);
    // Fixed offsets stand in for a landscape window here, since the Ui itself stays at 720 x 1280.
    // The frame must run before centre() is read, because layout turns the offsets into the map's
    // size.
    map->set_offsets(0, 0, 1280, 720);
    frame();
    map->_k = 1;
    EXPECT_EQ(map->centre(), vec2(640, 360));
}

// No frame runs inside this test, so the centre and span written by hand stay in force for each
// conversion.
TEST_F(MinimapTest, WorldPointsLandOnTheMapAndTheRimLimit) {
    map->_center_w = vec2(10, 20);
    map->_span_m = 60;
    map->_k = 0;
    bool inside = false;
    EXPECT_EQ(map->world_to_map(vec2(10, 20), &inside), map->centre());
    EXPECT_TRUE(inside);
    // 6 m east on a 60 m, 190 px circle: 19 px right; north (-z) is up.
    vec2 p = map->world_to_map(vec2(16, 14), &inside);
    EXPECT_NEAR(p.x - map->centre().x, 19.0f, 1e-3f);
    EXPECT_NEAR(p.y - map->centre().y, -19.0f, 1e-3f);
    // Inside up to 6 px from the rim: (95 - 6) px is 28.105 m.
    map->world_to_map(vec2(10 + 28.1f, 20), &inside);
    EXPECT_TRUE(inside);
    map->world_to_map(vec2(10 + 28.2f, 20), &inside);
    EXPECT_FALSE(inside);
    world->map_bounds();
    // The rectangle is x, z, width, depth. From a corner at -90 and a side of 180 m, the centre
    // (0, 45) becomes (0 + 90) / 180 = 0.5 and (45 + 90) / 180 = 0.75.
    map->map_rect = glm::vec4(-90, -90, 180, 180);
    map->_center_w = vec2(0, 45);
    EXPECT_EQ(map->center_uv(), vec2(0.5f, 0.75f));
    EXPECT_FLOAT_EQ(map->span_uv(), 60.0f / 180.0f);
}

// Without a picture the map must let touches through: route() returning false means that nothing
// took the press. No GL context is needed, as no texture is made.
TEST_F(MinimapTest, NothingHitsBeforeThePictureExists) {
    EXPECT_FALSE(map->hit(map->centre()));
    EXPECT_FALSE(route(touch(0, true, map->centre())));
}

// Follows one finger through open, pan, clamp and close. The steps build on each other: the pan
// left by the first drag is the start of the second.
TEST_F(MinimapTest, TapsToggleDragsPanAndPanningStopsAtHalfTheMap) {
    REQUIRE_GL();
    fake_picture();
    // 5 px outside the small circle's edge still opens the map.
    const vec2 rim = map->centre() + vec2(0, 95 + 5);
    EXPECT_TRUE(map->hit(rim));
    // 104 px from the centre is 9 px beyond the 95 px radius, which is more than the slack around
    // the edge allows.
    EXPECT_FALSE(map->hit(map->centre() + vec2(-104, 0)));
    EXPECT_TRUE(route(touch(0, true, rim)));
    route(touch(0, false, rim));
    EXPECT_TRUE(map->expanded);
    // Half a second of frames lets the blend run to its end; _k has to be exactly 1 before the
    // large map's 640 px scale can be used below.
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_FLOAT_EQ(map->_k, 1.0f);
    // A drag of 50 px pans and leaves it open; the map follows the finger.
    const vec2 c = map->centre();
    route(touch(0, true, c));
    for (int i = 0; i < 5; ++i) route(drag(0, c + vec2(10.0f * float(i + 1), 0), vec2(10, 0)));
    route(touch(0, false, c + vec2(50, 0)));
    EXPECT_TRUE(map->expanded);
    // The large map shows 115 m across 640 px, so 50 px is about 8.98 m. The sign is negative
    // because pulling the picture to the right moves the viewed centre to the west.
    EXPECT_NEAR(map->_pan.x, -50.0f / 640.0f * 115.0f, 1e-3f);
    // Far drags stop at half the map rectangle on each axis.
    route(touch(0, true, c));
    // Each step is worth 300 / 640 * 115 = 53.9 m, so the limit of 90 m is reached on the second
    // one and the rest must change nothing. The position stays at c, which shows that the pan adds
    // up the relative movement.
    for (int i = 0; i < 40; ++i) route(drag(0, c, vec2(300, -300)));
    route(touch(0, false, c));
    EXPECT_EQ(map->_pan, vec2(-90, 90));
    frame();
    // The viewed centre is the player's position plus the pan. The player stands at the origin
    // here, so the two are equal.
    EXPECT_EQ(map->_center_w, vec2(-90, 90));
    // A tap (under 12 px of movement) closes it; once small again the pan is cleared.
    route(touch(0, true, c));
    route(drag(0, c + vec2(5, 0), vec2(5, 0)));
    route(touch(0, false, c + vec2(5, 0)));
    EXPECT_FALSE(map->expanded);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(map->_pan, vec2(0));
    EXPECT_EQ(map->_center_w, vec2(0));
}

// A click must not count both as a mouse event and as the finger made from it: two toggles would
// leave the map closed after the first click.
TEST_F(MinimapTest, AMouseClickTogglesOnceAndAMouseDragPans) {
    REQUIRE_GL();
    fake_picture();
    ui.mouse_as_finger(scene);  // as the play scene asks on desktop
    const vec2 c = map->centre();
    route(mouse(true, c));
    route(mouse(false, c));
    EXPECT_TRUE(map->expanded);
    for (int i = 0; i < 30; ++i) frame();
    route(mouse(true, c));
    for (int i = 0; i < 5; ++i) route(motion(c + vec2(10.0f * float(i + 1), 0), vec2(10, 0)));
    route(mouse(false, c + vec2(50, 0)));
    EXPECT_TRUE(map->expanded);
    EXPECT_LT(map->_pan.x, 0.0f);
    route(mouse(true, c));
    route(mouse(false, c));
    EXPECT_FALSE(map->expanded);
}

// The magnifier acts on the press, unlike a tap on the map, which acts on the release. The release
// that follows must not be taken as a second tap and open the map again.
TEST_F(MinimapTest, MagnifierTogglesTheLargeMap) {
    REQUIRE_GL();
    fake_picture();
    map->toggle();
    for (int i = 0; i < 30; ++i) frame();
    const vec2 m = map->magnifier_rect().center();
    route(touch(0, true, m));
    EXPECT_FALSE(map->expanded);
    route(touch(0, false, m));
    EXPECT_FALSE(map->expanded);
}

// Coloured boxes are placed in the four quarters of the map, so one pixel from each quarter tells
// whether its box was drawn or the green ground shows instead.
TEST_F(MinimapTest, PictureLeavesOutRoofsAndHiddenNodesAndShowsThemAgain) {
    REQUIRE_GL();
    auto mesh_of = [](vec3 size, const char* hex) {
        auto m = engine::Mesh::make();
        m->add_surface(engine::primitives::box(size), engine::Material::unshaded_color(ColorOps::hex(hex)));
        return m;
    };
    auto* ground = scene->add<engine::MeshInstance3D>(mesh_of(vec3(180, 1, 180), "40c040"));
    // The box is 1 m thick, so lowering it by half puts its top at y = 0, under the other boxes at
    // y = 5.
    ground->position = vec3(0, -0.5f, 0);
    auto* roof = scene->add<engine::MeshInstance3D>(mesh_of(vec3(30, 1, 30), "ff0000"));
    roof->position = vec3(-45, 5, -45);
    roof->layers = Minimap::ROOF_LAYER_BIT;
    auto* coin = scene->add<engine::MeshInstance3D>(mesh_of(vec3(30, 1, 30), "0000ff"));
    coin->position = vec3(45, 5, 45);
    auto* shed = scene->add<engine::MeshInstance3D>(mesh_of(vec3(30, 1, 30), "ffff00"));
    shed->position = vec3(45, 5, -45);
    auto* off = scene->add<engine::MeshInstance3D>(mesh_of(vec3(30, 1, 30), "ff00ff"));
    off->position = vec3(-45, 5, 45);
    // Hidden before the picture and also listed in hide: putting visibility back must restore the
    // earlier value, not simply set everything visible.
    off->visible = false;
    scene->hide = {coin, off, me};
    engine::Image img;
    ASSERT_TRUE(map->_render_picture(&img));
    ASSERT_EQ(img.width, Minimap::TEX_SIZE);
    auto px = [&](float x, float z) {
        // Picture x = +x to the right, top row = -z (north).
        int ix = int((x + 90) / 180 * 1024), iy = int((z + 90) / 180 * 1024);
        size_t i = (size_t(iy) * 1024 + size_t(ix)) * 4;
        return glm::ivec3(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]);
    };
    EXPECT_EQ(px(45, -45), glm::ivec3(255, 255, 0));   // the shed, north-east
    EXPECT_EQ(px(-45, -45), glm::ivec3(64, 192, 64));  // the roof is left out: the floor under it
    EXPECT_EQ(px(45, 45), glm::ivec3(64, 192, 64));    // hidden for the picture
    EXPECT_EQ(px(-45, 45), glm::ivec3(64, 192, 64));   // hidden before it, and it stays hidden
    EXPECT_TRUE(coin->visible);
    EXPECT_TRUE(me->visible);
    EXPECT_FALSE(off->visible);
    EXPECT_TRUE(roof->visible);
}

// Also covers the picture that a map builds by itself over several frames, without a direct call
// to _render_picture().
TEST_F(MinimapTest, NodesFreedBeforeThePictureAreNotTouched) {
    REQUIRE_GL();
    auto* gone = scene->add<engine::Node3D>();
    scene->hide = {gone};
    scene->remove_child(gone);
    // The list holds plain pointers, so it is emptied once the node has left the scene and before
    // the picture is made.
    scene->hide = {};
    EXPECT_TRUE(map->_render_picture());
    // Begun three frames after setup by itself, then built up a share a frame.
    auto* again = add(std::make_unique<Minimap>());
    again->setup(scene, world, UIKit::title_font());
    EXPECT_FALSE(again->picture);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_TRUE(again->picture || again->_picture_pending());
    // Stops as soon as the picture is there; the limit of 50 frames turns a build that never ends
    // into a failed check instead of a hang.
    for (int i = 0; i < 50 && !again->picture; ++i) frame();
    EXPECT_TRUE(again->picture);
    EXPECT_FALSE(again->_picture_pending());
}

// The picture is drawn in tiles and shares of the meshes; put together it is the picture one view of the
// whole map would take, seams, overlapping meshes and blended ones included.
TEST_F(MinimapTest, PictureInSharesMatchesOneView) {
    REQUIRE_GL();
    auto mesh_of = [](vec3 size, std::shared_ptr<engine::Material> m) {
        auto mesh = engine::Mesh::make();
        mesh->add_surface(engine::primitives::box(size), std::move(m));
        return mesh;
    };
    auto solid = [](const char* hex) { return engine::Material::unshaded_color(ColorOps::hex(hex)); };
    scene->add<engine::MeshInstance3D>(mesh_of(vec3(180, 1, 180), solid("40c040")))->position =
        vec3(0, -0.5f, 0);
    // Across the tiles' seams and over each other.
    scene->add<engine::MeshInstance3D>(mesh_of(vec3(70, 2, 12), solid("c04040")))->position = vec3(0, 3, 0);
    scene->add<engine::MeshInstance3D>(mesh_of(vec3(12, 5, 70), solid("4040c0")))->position = vec3(3, 2, 5);
    // Half transparent and above the other boxes, so drawing it twice or before what lies under it
    // would change the colour.
    auto glass = engine::Material::unshaded_color(glm::vec4(1, 1, 1, 0.5f));
    scene->add<engine::MeshInstance3D>(mesh_of(vec3(40, 1, 40), glass))->position = vec3(-20, 8, 20);
    // A diagonal row of 3 m cubes, from x = -80 to about 79.9 and z = -60 to 57, adds many small
    // meshes and edges all over the map.
    for (int i = 0; i < 40; ++i)
        scene->add<engine::MeshInstance3D>(mesh_of(vec3(3, 3, 3), solid("e0c020")))->position =
            vec3(-80 + 4.1f * float(i), 4, -60 + 3.0f * float(i));
    scene->hide = {me};
    engine::Image shares;
    ASSERT_TRUE(map->_render_picture(&shares));

    // The reference picture: the same scene drawn once into a target of the same size, with the
    // water colour where nothing is drawn.
    engine::RenderTarget rt{glm::ivec2(Minimap::TEX_SIZE)};
    rt.msaa = 2;
    rt.clear_color = World::C_WATER;
    ASSERT_TRUE(rt.prepare());
    engine::Camera3D cam;
    cam.projection = engine::Projection::ORTHOGONAL;
    // An orthogonal view as tall as the map's depth, placed over its middle and turned a quarter
    // circle to look straight down. From y = 150, near and far cover heights from 149 down to
    // -250.
    cam.size = map->map_rect.w;
    cam.near = 1.0f;
    cam.far = 400.0f;
    cam.cull_mask = ~Minimap::ROOF_LAYER_BIT;
    cam.position =
        glm::vec3(map->map_rect.x + map->map_rect.z * 0.5f, 150.0f, map->map_rect.y + map->map_rect.w * 0.5f);
    cam.rotation = glm::vec3(-1.5707963f, 0.0f, 0.0f);
    // The shared picture hid the player through scene->hide; this direct render does not ask for
    // that list, so the player is hidden by hand and shown again afterwards.
    me->visible = false;
    engine::ViewSettings v;
    v.size = rt.size;
    v.framebuffer = rt.draw_fbo();
    v.clear_color = World::C_WATER;
    v.camera = &cam;
    engine::Renderer::get().render_view(scene, v);
    // The samples have to be resolved before read_pixels() can return the finished image.
    rt.resolve();
    rt.count_frame();
    me->visible = true;
    const engine::Image one = rt.read_pixels();
    ASSERT_EQ(one.width, shares.width);
    ASSERT_EQ(one.height, shares.height);
    int off = 0;
    for (size_t i = 0; i < one.rgba.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(int(one.rgba[i + k]) - int(shares.rgba[i + k])) > 2) {
                ++off;
                break;
            }
    EXPECT_LE(off, one.width * one.height / 2000);  // a few edge samples at most
}

}  // namespace

namespace {

// Opens the map first and the menu second, since it is the frame after open_menu() that has to
// close the map.
TEST_F(MinimapTest, OpeningAWindowWhileLargeClosesTheMapAndTheMenuStopsTouches) {
    REQUIRE_GL();
    auto* hud = scene->add<Hud>();
    scene->hud = hud;
    frame();
    fake_picture();
    map->toggle();
    frame();
    hud->open_menu();
    frame();
    EXPECT_FALSE(map->expanded);
    // While the menu is open the map takes no touch.
    EXPECT_FALSE(map->_on_touch(touch(0, true, map->centre())));
    EXPECT_FALSE(map->expanded);
}

}  // namespace

namespace {

// A world whose gates are whatever the test puts in spots.
class GatedWorld : public World {
public:
    std::vector<GateSpot> spots;
    std::vector<GateSpot> gate_spots() const override { return spots; }
};

// Marks beyond the circle are handled by kind: the pad and the own arrow are moved to the rim,
// while gates and other players are dropped.
TEST_F(MinimapTest, MarkersOutsideTheCircleStayOnTheRimOrAreLeftOut) {
    auto* gw = scene->add<GatedWorld>();
    map->world = gw;
    map->map_rect = glm::vec4(-90, -90, 180, 180);
    gw->deposit_pos = vec2(0, 100);  // far south
    // The small map reaches 30 m from the player, so the gate at 5 m is kept and the one at 80 m
    // is left out. The same limit keeps the player at 6 m and drops the one at 70 m.
    gw->spots = {{vec2(5, 0), 1, true}, {vec2(-80, 0), 2, false}};
    auto* near_p = scene->add<Player>();
    near_p->position = vec3(-6, 0, 0);
    auto* far_p = scene->add<Player>();
    far_p->position = vec3(0, 0, -70);
    scene->remotes = {{1, near_p}, {2, far_p}};
    // A step of zero seconds computes the centre again from the player and pan without moving the
    // blend.
    map->_update(0);
    const vec2 c = map->centre();
    std::map<Minimap::Mark::Kind, std::vector<Minimap::Mark>> by;
    for (auto& m : map->_marks()) by[m.kind].push_back(m);
    ASSERT_EQ(by[Minimap::Mark::PAD].size(), 1u);
    // The sell pad is drawn on the rim, 16 px in, in its direction (south = down).
    EXPECT_NEAR(by[Minimap::Mark::PAD][0].pos.x, c.x, 1e-3f);
    EXPECT_NEAR(by[Minimap::Mark::PAD][0].pos.y, c.y + 95 - 16, 1e-3f);
    ASSERT_EQ(by[Minimap::Mark::GATE].size(), 1u);
    EXPECT_TRUE(by[Minimap::Mark::GATE][0].locked);
    ASSERT_EQ(by[Minimap::Mark::REMOTE].size(), 1u);
    EXPECT_NEAR(by[Minimap::Mark::REMOTE][0].pos.x, c.x - 6.0f / 60.0f * 190.0f, 1e-3f);
    // Panned away on the large map, the own arrow sits on the rim 14 px in.
    map->toggle();
    for (int i = 0; i < 30; ++i) frame();
    // The large map reaches 57.5 m from its centre, so a pan of 80 m to the east leaves the player
    // outside on the west side, 320 - 14 = 306 px to the left.
    map->_pan = vec2(80, 0);
    map->_update(0);
    // The list is kept in a local because self refers into it. The own mark is expected last.
    auto marks = map->_marks();
    const Minimap::Mark& self = marks.back();
    ASSERT_EQ(self.kind, Minimap::Mark::SELF);
    EXPECT_NEAR(self.pos.x, map->centre().x - (320 - 14), 1e-2f);
    EXPECT_NEAR(self.pos.y, map->centre().y, 1e-2f);
}

}  // namespace
