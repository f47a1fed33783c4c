#version 330 core
// Interface units to clip space; per-quad data passes through flat.
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_box;
layout(location = 4) in vec4 a_radii;
layout(location = 5) in vec4 a_borders;
layout(location = 6) in vec4 a_color2;
layout(location = 7) in vec4 a_clip;
layout(location = 8) in vec4 a_extra;

uniform vec2 u_viewport;

out vec2 v_uv;
out vec4 v_color;
out vec2 v_pos;
flat out vec4 v_box;
flat out vec4 v_radii;
flat out vec4 v_borders;
flat out vec4 v_color2;
flat out vec4 v_clip;
flat out vec4 v_extra;

void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_pos = a_pos;
    v_box = a_box;
    v_radii = a_radii;
    v_borders = a_borders;
    v_color2 = a_color2;
    v_clip = a_clip;
    v_extra = a_extra;
    gl_Position = vec4(a_pos.x / u_viewport.x * 2.0 - 1.0, 1.0 - a_pos.y / u_viewport.y * 2.0, 0.0, 1.0);
}
