// Blinking status lights: self-lit vertex colours whose alpha (a draw per light) sets each light apart.
out vec4 v_color;

void main() {
    v_color = a_color * a_inst_color;
    gl_Position = q_view_proj * (q_model() * vec4(a_position, 1.0));
}
