#version 330 core
// The minimap's view: the square part of the top-down picture of side `span` (a fraction of the picture's
// width; span_v of its height) around center_uv, clipped to the inscribed circle with a soft edge, the sea
// colour where the part reaches past the picture, and a faint shade toward the rim.
in vec2 v_uv;
in vec4 v_color;
in vec2 v_pos;
uniform sampler2D map_tex;
uniform vec2 center_uv;
uniform float span;
uniform float span_v;
uniform vec4 outside;
out vec4 frag;

void main() {
    vec2 d = v_uv - vec2(0.5);
    float r = length(d);
    float edge = max(fwidth(r), 1e-4);
    float a = 1.0 - smoothstep(0.5 - edge, 0.5, r);
    vec2 uv = center_uv + vec2(d.x * span, d.y * span_v);
    bool off = uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0;
    vec3 col = off ? outside.rgb : texture(map_tex, uv).rgb;
    col *= 1.0 - 0.12 * smoothstep(0.36, 0.5, r);
    a *= v_color.a;
    frag = vec4(col * a, a);
}
