in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;
in vec2 v_baked;

uniform vec4 u_albedo;
uniform ivec4 u_flags;  // y: unshaded
uniform float dc_light_k;
uniform float cube_light_k;

// Baked light pair: x cool lamps, y warm lamps. Each dark place raises its own factor, and the places lie
// apart, so the larger factor scales both.
const vec3 COOL_LAMP = vec3(0.55, 0.78, 1.0);
const vec3 WARM_LAMP = vec3(1.0, 0.66, 0.32);

void main() {
    vec4 c = v_color * u_albedo;
    vec3 albedo = q_albedo(max(c.rgb, vec3(0.0)));
    vec3 rgb = albedo;
    if (u_flags.y == 0) {
        vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
        rgb = q_light(albedo, n, v_world);
    }
    float k = max(max(dc_light_k, cube_light_k), 0.0);
    rgb += albedo * (COOL_LAMP * max(v_baked.x, 0.0) + WARM_LAMP * max(v_baked.y, 0.0)) * k;
    o_color = q_finish(rgb, c.a);
}
