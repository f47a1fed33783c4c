// Characters, their items, pets and coins: flat-shaded vertex colours, lit by the scene's lights.
out vec4 v_color;
out vec3 v_normal;
out vec3 v_world;

void main() {
    mat4 m = q_model();
    vec4 wp = m * vec4(a_position, 1.0);
    v_world = wp.xyz;
    v_normal = q_normal(m, a_normal);
    v_color = a_color * a_inst_color;
    gl_Position = q_view_proj * wp;
}
