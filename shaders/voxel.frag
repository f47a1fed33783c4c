#pragma quillory_cutout
in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;
centroid in vec2 v_uv0;
in vec2 v_baked;

uniform sampler2D atlas;
uniform float dc_light_k;
uniform float cube_light_k;

const vec3 COOL_LAMP = vec3(0.55, 0.78, 1.0);
const vec3 WARM_LAMP = vec3(1.0, 0.66, 0.32);

void main() {
    // Nearest texel of the tile keeps the pixel look; the shade is the face's fixed brightness.
    vec2 size = vec2(textureSize(atlas, 0));
    vec4 t = texelFetch(atlas, ivec2(clamp(floor(v_uv0 * size), vec2(0.0), size - 1.0)), 0);
#ifndef QUILLORY_DEPTH_LAID
    if (t.a < 0.5) discard;
#endif
#ifdef QUILLORY_DEPTH_ONLY
    o_color = vec4(1.0);
    return;
#endif
    vec3 albedo = pow(max(t.rgb, vec3(0.0)), vec3(2.2)) * v_color.rgb;
    albedo = q_albedo(albedo);
    vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 rgb = q_light(albedo, n, v_world);
    float k = max(max(dc_light_k, cube_light_k), 0.0);
    rgb += albedo * (COOL_LAMP * max(v_baked.x, 0.0) + WARM_LAMP * max(v_baked.y, 0.0)) * k;
    o_color = q_finish(rgb, 1.0);
}
