// Light pools: additive discs whose vertex alpha fades from the centre to the rim.
out vec4 v_color;

void main() {
    v_color = a_color * a_inst_color;
    gl_Position = q_view_proj * (q_model() * vec4(a_position, 1.0));
}
