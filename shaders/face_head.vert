// The RAM monster's head: the face picture projected on the front, the front weight in the colour's red.
out vec3 v_normal;
out vec3 v_world;
out vec2 v_uv0;
out float v_front;

void main() {
    mat4 m = q_model();
    vec4 wp = m * vec4(a_position, 1.0);
    v_world = wp.xyz;
    v_normal = q_normal(m, a_normal);
    v_uv0 = a_uv;
    v_front = a_color.r * 2.0 - 1.0;
    gl_Position = q_view_proj * wp;
}
