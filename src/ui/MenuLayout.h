// Where the menu's title screen puts its pieces and its stage camera, for one visible size: portrait stacks
// logo, avatar band and buttons; landscape gives the avatar the left half and the rest the right half.
#pragma once

#include <glm/glm.hpp>

class MenuLayout {
public:
    static constexpr float LOGO_MIN_H = 290.0f;
    static constexpr float FOV = 30.0f;  // the stage camera's vertical field of view, degrees

    struct Input {
        glm::vec2 vp{720, 1280};    // visible size in interface pixels
        float top = 0, bottom = 0;  // insets
        float chip_x = 30;
        float buttons_h = 0;  // the button column's minimum height
    };
    struct Result {
        bool portrait = true;
        glm::vec2 chip_pos{0};
        float chip_limit = 0;  // widest name the chip may show
        glm::vec2 logo_pos{0}, logo_size{0};
        glm::vec2 buttons_pos{0}, buttons_size{0};
        glm::vec2 hint_pos{0};
        float hint_w = 0;
        float band_top = 0, band_bottom = 0;
        float aspect = 1;  // of the avatar's share of the screen
        // The camera: distance, place and the point it looks at (both already shifted).
        float distance = 0;
        glm::vec3 cam_pos{0}, cam_target{0};
    };

    static Result compute(const Input& in);
    // Insets and the chip's x on a phone: the safe area (window points) scaled to interface pixels.
    static void mobile_insets(Input& in, glm::vec2 window, glm::vec4 safe_rect);
};
