// The play camera's rules: the field of view fitted to the window, the opening flight over the sea, the
// follow view behind the player and the close-up while a shop is open. Owned by the scene root, which
// hands it the camera node and the frame's facts.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <string>

namespace engine {
class Camera3D;
}

class FollowCamera {
public:
    static constexpr glm::vec3 CAM_OFFSET{0.0f, 19.5f, 11.5f};
    static constexpr double INTRO_SEC = 5.0;
    static constexpr float FAR = 90.0f;
    static constexpr float NEAR = 6.0f;

    // What the window asks of the lens: the angle, the axis it is held along and the vertical angle the
    // camera node takes (the node's fov is always vertical).
    struct Fov {
        float angle = 46.0f;
        bool along_width = true;
        float vertical = 46.0f;
    };
    static Fov fit_fov(float w, float h);

    // The close-up per shop kind: the yaw the player turns to, look point and camera as offsets from the
    // player in world axes.
    struct ShopView {
        float yaw;
        glm::vec3 at;
        glm::vec3 off;
    };
    static const std::map<std::string, ShopView>& SHOP_VIEW();
    // Used while no kind of the table has been open in this scene.
    static const ShopView& DEFAULT_VIEW();

    // The intro curve's point at eased progress e, ending at end.
    static glm::vec3 intro_point(double e, glm::vec3 end);

    struct Frame {
        double delta = 0.0;
        glm::vec3 player{0.0f};
        float view_w = 720.0f, view_h = 1280.0f;
        std::string shop;        // the open shop's kind, "" when the panel is hidden
        float panel_top = 0.0f;  // screen y of the shop panel's top edge
    };
    struct Result {
        float face_yaw;  // NaN: none
        int signs = -1;  // -1: untouched, 0: hide world labels and pets, 1: show them
    };

    // One frame of the camera (intro, developer zoom, follow or close-up).
    Result update(engine::Camera3D& cam, const Frame& f);

    // The camera was put somewhere by the scene (a placement, the first welcome).
    static void place(engine::Camera3D& cam, glm::vec3 player);

    double intro_t = INTRO_SEC;  // below INTRO_SEC the flight runs
    double zoom = 1.0;
    glm::vec3 cam_pos{0.0f}, cam_at{0.0f}, cam_last{0.0f};
    double shop_k = 0.0;
    std::string shop_view;

    bool intro_running() const { return intro_t < INTRO_SEC; }

private:
    void _intro(engine::Camera3D& cam, double delta, glm::vec3 look);
};
