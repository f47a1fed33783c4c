// District screens: atlas UV, and in the second UV the ticker row and its scroll speed (x < 0: a panel).
out vec2 v_uv;
out vec2 v_row;

void main() {
    mat4 m = q_model();
    v_uv = a_uv;
    v_row = a_uv2;
    gl_Position = q_view_proj * (m * vec4(a_position, 1.0));
}
