// World batches: flat-shaded, vertex-coloured triangles with baked lamp light in the second UV.
#pragma quillory_plain_position
out vec4 v_color;
out vec3 v_normal;
out vec3 v_world;
out vec2 v_baked;

void main() {
    mat4 m = q_model();
    vec4 wp = m * vec4(a_position, 1.0);
    v_world = wp.xyz;
    v_normal = q_normal(m, a_normal);
    v_color = a_color * a_inst_color;
    v_baked = a_uv2;
    gl_Position = q_view_proj * wp;
}
