// Panels show their atlas rectangle; strips and rings repeat their ticker row along u and scroll it.
in vec2 v_uv;
in vec2 v_row;

uniform sampler2D atlas;
uniform float rows;
uniform float row_h;

void main() {
    vec2 uv;
    if (v_row.x < 0.0) {
        uv = v_uv;
    } else {
        float row = clamp(floor(v_row.x + 0.5), 0.0, max(rows - 1.0, 0.0));
        float u = fract(v_uv.x + q_misc.z * v_row.y);
        uv = vec2(u, (row + clamp(v_uv.y, 0.002, 0.998)) * row_h);
    }
    // The atlas was drawn top row first into a framebuffer whose first row is its bottom.
    vec3 c = q_srgb_to_linear(texture(atlas, vec2(uv.x, 1.0 - uv.y)).rgb);
    // A faint scanline keeps the screens reading as screens up close.
    float scan = 0.93 + 0.07 * sin(gl_FragCoord.y * 1.7);
    o_color = q_finish(c * 1.15 * scan, 1.0);
}
