in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;

uniform vec4 u_albedo;
uniform ivec4 u_flags;  // y: unshaded
uniform float albedo_gamma;

void main() {
    vec4 c = v_color * u_albedo;
    vec3 albedo = pow(max(c.rgb, vec3(0.0)), vec3(albedo_gamma));
    vec3 rgb = albedo;
    if (u_flags.y == 0) {
        vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
        rgb = q_light(albedo, n, v_world);
    }
    o_color = q_finish(rgb, c.a);
}
