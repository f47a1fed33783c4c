in vec4 v_color;

uniform vec4 u_albedo;

void main() {
    vec4 c = v_color * u_albedo;
    // Unlit and slightly over-bright so the windows and lamp globes read as light sources.
    o_color = q_finish(c.rgb * 1.35, c.a);
}
