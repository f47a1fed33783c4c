// Resting coins: each turns about its own vertical axis and bobs, out of step with its neighbours by the
// per-coin random value in the first custom float.
out vec4 v_color;
out vec3 v_normal;
out vec3 v_world;
out vec3 v_local;
out float v_seed;

void main() {
    float seed = a_inst_custom.x;
    float t = q_misc.z;
    float a = t * 2.2 + seed * 6.2831853;
    float c = cos(a), s = sin(a);
    mat3 spin = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
    vec3 p = spin * a_position;
    mat4 m = q_model();
    vec4 wp = m * vec4(p, 1.0);
    // The bob scales with the instance, so a hidden coin (scale 0) stays hidden.
    float k = length(m[1].xyz);
    wp.y += 0.07 * k * sin(t * 2.6 + seed * 19.0);
    v_world = wp.xyz;
    v_normal = q_normal(m, spin * a_normal);
    v_local = a_position;
    v_seed = seed;
    v_color = a_color * a_inst_color;
    gl_Position = q_view_proj * wp;
}
