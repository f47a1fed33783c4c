in vec4 v_color;

uniform float intensity;

void main() {
    float k = clamp(intensity, 0.0, 4.0) * v_color.a;
    o_color = vec4(q_linear_to_srgb(clamp(v_color.rgb, 0.0, 1.0)), clamp(k, 0.0, 1.0));
}
