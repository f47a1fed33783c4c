#version 330 core
// One program for every 2D draw: flat colour, glyph coverage, pictures, rounded boxes with per-side
// borders (signed distance) and soft shadows. Output is premultiplied.
in vec2 v_uv;
in vec4 v_color;
in vec2 v_pos;
flat in vec4 v_box;
flat in vec4 v_radii;
flat in vec4 v_borders;
flat in vec4 v_color2;
flat in vec4 v_clip;
flat in vec4 v_extra;

uniform sampler2D u_glyphs;    // coverage in red
uniform sampler2D u_images;    // icon page
uniform sampler2D u_external;  // a texture of the batch's own

out vec4 frag;

// Radii: top-left, top-right, bottom-right, bottom-left; y grows downward.
float sd_round_box(vec2 p, vec2 b, vec4 r) {
    float rad = (p.x < 0.0) ? ((p.y < 0.0) ? r.x : r.w) : ((p.y < 0.0) ? r.y : r.z);
    vec2 q = abs(p) - b + rad;
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - rad;
}

void main() {
    if (v_pos.x < v_clip.x || v_pos.y < v_clip.y || v_pos.x >= v_clip.z || v_pos.y >= v_clip.w) discard;
    int mode = int(v_box.z + 0.5);
    vec4 c = v_color;
    if (mode == 1) {
        c.a *= texture(u_glyphs, v_uv).r;
    } else if (mode == 2) {
        c *= texture(u_images, v_uv);
    } else if (mode == 5) {
        c *= texture(u_external, v_uv);
    } else if (mode == 3) {
        float d = sd_round_box(v_uv, v_box.xy, v_radii);
        float aa = max(fwidth(d), 1e-4);
        float cover = clamp(0.5 - d / aa, 0.0, 1.0);
        vec4 b = v_borders;
        float in_border = 0.0;
        if (b != vec4(0.0)) {
            vec2 ic = vec2((b.x - b.z) * 0.5, (b.y - b.w) * 0.5);
            vec2 ih = v_box.xy - vec2((b.x + b.z) * 0.5, (b.y + b.w) * 0.5);
            if (ih.x <= 0.0 || ih.y <= 0.0) {
                in_border = 1.0;
            } else {
                vec4 ir = max(v_radii - vec4(max(b.x, b.y), max(b.z, b.y), max(b.z, b.w), max(b.x, b.w)), vec4(0.0));
                ir = min(ir, vec4(min(ih.x, ih.y)));
                float di = sd_round_box(v_uv - ic, ih, ir);
                in_border = clamp(0.5 + di / aa, 0.0, 1.0);
            }
        }
        vec4 fill = vec4(c.rgb * c.a, c.a);
        vec4 bord = vec4(v_color2.rgb * v_color2.a, v_color2.a);
        frag = mix(fill, bord, in_border) * cover;
        return;
    } else if (mode == 4) {
        float d = sd_round_box(v_uv, v_box.xy, v_radii);
        float s = max(v_extra.x, 1e-3);
        c.a *= 1.0 - smoothstep(-0.3 * s, s, d);
    }
    frag = vec4(c.rgb * c.a, c.a);
}
