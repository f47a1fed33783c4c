in vec3 v_normal;
in vec3 v_world;
in vec2 v_uv0;
in float v_front;

uniform sampler2D face;

// The picture's own skin and hair tones carry round the sides and over the back.
const vec3 SKIN = vec3(0.86, 0.62, 0.48);
const vec3 HAIR = vec3(0.32, 0.2, 0.12);

void main() {
    vec4 t = texture(face, clamp(v_uv0, vec2(0.0), vec2(1.0)));
    vec3 pic = pow(max(t.rgb, vec3(0.0)), vec3(2.2));
    vec3 side = pow(mix(HAIR, SKIN, smoothstep(0.2, 0.6, v_uv0.y)), vec3(2.2));
    // Full picture on the front, blended into the flat tones toward the sides; transparent picture
    // texels show the side tone too.
    float k = smoothstep(0.05, 0.45, v_front) * t.a;
    vec3 albedo = q_albedo(mix(side, pic, k));
    vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
    o_color = q_finish(q_light(albedo, n, v_world), 1.0);
}
