in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;
in vec3 v_local;
in float v_seed;

uniform vec4 u_albedo;

void main() {
    vec4 c = v_color * u_albedo;
    vec3 albedo = q_albedo(max(c.rgb, vec3(0.0)));
    vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 rgb = q_light(albedo, n, v_world);
    // A glint sweeps diagonally across the face every few seconds, each coin at its own moment.
    float t = q_misc.z;
    float band = dot(v_local.xy, vec2(2.2, 1.4)) * 3.0 - fract(t * 0.35 + v_seed) * 14.0 + 5.0;
    float glint = exp(-band * band * 1.5);
    // A rim light keeps the coins readable against grass of a similar colour.
    vec3 view = normalize(q_cam_pos.xyz - v_world);
    float rim = pow(1.0 - max(dot(n, view), 0.0), 3.0);
    rgb += albedo * 0.35 + vec3(1.0, 0.95, 0.8) * (glint * 0.9 + rim * 0.35);
    o_color = q_finish(rgb, c.a);
}
