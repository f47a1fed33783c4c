in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;

uniform vec4 u_albedo;
uniform ivec4 u_flags;  // y: unshaded

void main() {
    vec4 c = v_color * u_albedo;
    vec3 albedo = q_albedo(max(c.rgb, vec3(0.0)));
    vec3 rgb = albedo;
    if (u_flags.y == 0) {
        vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
        rgb = q_light(albedo, n, v_world);
    }
    o_color = q_finish(rgb, c.a);
}
