// Block meshes: atlas tiles with the face shade in the vertex colour and baked lamp light in the second UV.
#pragma quillory_plain_position
out vec4 v_color;
out vec3 v_normal;
out vec3 v_world;
// Centroid: an edge pixel of a multisampled face must not sample beyond its tile.
centroid out vec2 v_uv0;
out vec2 v_baked;

void main() {
    mat4 m = q_model();
    vec4 wp = m * vec4(a_position, 1.0);
    v_world = wp.xyz;
    v_normal = q_normal(m, a_normal);
    v_color = a_color * a_inst_color;
    v_uv0 = a_uv;
    v_baked = a_uv2;
    gl_Position = q_view_proj * wp;
}
