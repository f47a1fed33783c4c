in vec4 v_color;

uniform vec4 u_albedo;

// Each light's alpha picks its own rate (0.5 to 1.7 blinks a second), phase and share of time lit, so
// a rack face never pulses in step. q_misc.z is the time in seconds.
void main() {
    float k = v_color.a;
    float rate = 0.5 + 1.2 * fract(k * 7.31);
    float t = q_misc.z * rate + k * 13.7;
    float duty = 0.35 + 0.45 * fract(k * 3.17);
    float on = step(fract(t), duty);
    // A short dim flicker in the dark half keeps it from looking switched off.
    float level = mix(0.18, 1.45, on);
    vec3 c = v_color.rgb * u_albedo.rgb;
    o_color = q_finish(c * level, 1.0);
}
