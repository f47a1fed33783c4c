/*
 * Turns shader text into GL programs and keeps the parameters shared between them. from_source()
 * and get() scan a program's two stage texts for markers and join them to the preludes, without
 * touching GL. Compiling waits for ready() or use(), which pick one slot of builds_ from the
 * current view and the kind of draw and fill it when first needed. So set_view() has to come
 * before use(), and use() before location(), std_locations() or set(), which work on the build
 * bound last. The view, the globals with their version counter and the program cache are
 * process-wide statics with no locking; a change of version makes each build upload the globals
 * again when it is next used.
 */
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// A function-local static, so it is ready whenever the first caller comes, even during the
// start-up of another translation unit. std::less<> lets find() take a string_view without
// building a string.
std::map<std::string, ShaderValue, std::less<>>& globals_map() {
    static std::map<std::string, ShaderValue, std::less<>> g = {
        {"albedo_gamma", 1.0f},
        {"dc_light_k", 0.0f},
        {"cube_light_k", 0.0f},
        {"occl_player", glm::vec3(0.0f, -1000.0f, 0.0f)},
    };
    return g;
}
// Starts at 1 while Build::globals_seen starts at 0, so a fresh build counts as out of date and
// receives the globals on its first use().
uint64_t g_globals_version = 1;
// Read by build_for() and build() alike. Both must see the same view, or a slot would hold code
// compiled for another one, so it may not change between them.
ShaderProgram::View g_view;

// One allocation for a whole program text.
std::string joined(std::initializer_list<std::string_view> parts) {
    size_t n = 0;
    for (std::string_view part : parts) n += part.size();
    std::string out;
    out.reserve(n);
    for (std::string_view part : parts) out += part;
    return out;
}

// The version directive follows the opening parenthesis at once because it must be the first line
// of the source, and build() inserts its defines after that line. With std140 and nothing but mat4
// and vec4 members there is no padding: five matrices take 320 bytes, the vectors and light arrays
// 208, 528 in all. Whatever fills uniform binding 0 has to keep this order.
const char* kCommon = R"GLSL(#version 330 core
layout(std140) uniform Frame {
    mat4 q_view;
    mat4 q_proj;
    mat4 q_view_proj;
    mat4 q_inv_view_proj;
    mat4 q_shadow_matrix;
    vec4 q_cam_pos;
    vec4 q_ambient;
    vec4 q_light_dir[4];
    vec4 q_light_color[4];
    vec4 q_shadow;
    vec4 q_env;
    vec4 q_misc;
};
)GLSL";

// The locations must agree with VertexAttrib. The instance transform arrives as three rows, which
// the mat4 constructor takes as columns, hence the transpose. q_normal needs no division by the
// determinant, so a flattened scale does not blow up: for a scale of (2, 1, 1) the cofactors are
// (1, 2, 2), and a normal along (1, 1, 0) turns to (1, 2, 0) before it is normalised. A zero
// result falls back to straight up.
const char* kVertex = R"GLSL(
#define QUILLORY_VERTEX 1
// The same position from the same inputs in every program: a depth pre-pass drawn with the depth program
// must meet the main pass's depth.
invariant gl_Position;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color_in;
// The draw's scale of packed vertex colours (0, unset, for programs drawn outside meshes: no scale).
uniform float u_color_scale;
#define a_color (a_color_in * vec4(vec3(u_color_scale > 0.0 ? u_color_scale : 1.0), 1.0))
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec2 a_uv2;
layout(location = 5) in vec4 a_inst0;
layout(location = 6) in vec4 a_inst1;
layout(location = 7) in vec4 a_inst2;
layout(location = 8) in vec4 a_inst_color;
layout(location = 9) in vec4 a_inst_custom;
uniform mat4 u_model;
// The node's transform times the instance's. The build for draws without instances leaves the product
// out: the instance's is the identity there, and a mat4 product per vertex is a real share of a software
// rasteriser's vertex cost.
#ifdef QUILLORY_NO_INSTANCES
mat4 q_model() { return u_model; }
#else
mat4 q_model() { return u_model * transpose(mat4(a_inst0, a_inst1, a_inst2, vec4(0.0, 0.0, 0.0, 1.0))); }
#endif
// Normal under m by the inverse transpose (the cofactor matrix, signed by the determinant).
vec3 q_normal(mat4 m, vec3 n) {
    mat3 b = mat3(m);
    mat3 cof = mat3(cross(b[1], b[2]), cross(b[2], b[0]), cross(b[0], b[1]));
    float det = dot(b[0], cof[0]);
    vec3 r = cof * n * (det < 0.0 ? -1.0 : 1.0);
    float l = length(r);
    return l > 1e-20 ? r / l : vec3(0.0, 1.0, 0.0);
}
)GLSL";

// q_light_color[i].w above 0.5 marks the light that the shadow applies to. The blur radius is
// multiplied by the map's width over height for y, so a map twice as wide as high still blurs
// equally many texels both ways. q_finish clips to 0..1 before encoding; the adjustment then works
// on encoded values in a fixed order: scale, stretch about 0.5 (with q_env.z at 1.2, 0.8 becomes
// 0.86), then blend from the grey mean.
const char* kFragment = R"GLSL(
#define QUILLORY_FRAGMENT 1
out vec4 o_color;
uniform sampler2DShadow q_shadow_map;
// A material colour to linear albedo by the "albedo_gamma" global. While that is 1 the pow is compiled
// out: a software rasteriser pays for it on every fragment.
#ifdef QUILLORY_ALBEDO_GAMMA
uniform float albedo_gamma;
vec3 q_albedo(vec3 c) { return pow(c, vec3(albedo_gamma)); }
#else
vec3 q_albedo(vec3 c) { return c; }
#endif
vec3 q_srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
vec3 q_linear_to_srgb(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
// 1 = fully lit, 0 = in the shadow of the first shadowed light. q_shadow: opacity, blur radius across the
// map's width (texture units), normal offset, the map's width over its height (0: no shadow map).
float q_shadow_at(vec3 wpos, vec3 n) {
    if (q_shadow.w <= 0.0) return 1.0;
    vec4 s = q_shadow_matrix * vec4(wpos + n * q_shadow.z, 1.0);
    vec3 p = s.xyz / s.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    vec2 r = vec2(q_shadow.y, q_shadow.y * q_shadow.w);
    // Four filtered taps at +-0.816 r spread as far as three at -r, 0, r do (the same variance along each axis).
    vec2 o = r * 0.816;
    float sum = texture(q_shadow_map, vec3(p.xy + vec2(-o.x, -o.y), p.z));
    sum += texture(q_shadow_map, vec3(p.xy + vec2(o.x, -o.y), p.z));
    sum += texture(q_shadow_map, vec3(p.xy + vec2(-o.x, o.y), p.z));
    sum += texture(q_shadow_map, vec3(p.xy + vec2(o.x, o.y), p.z));
    return sum * 0.25;
}
// A software rasteriser runs the body of every branch and every loop slot, whatever the condition, so
// what a view decides for all its fragments is compiled in where the program is built for the view:
// QUILLORY_LIGHTS, its light count, and QUILLORY_ADJUST, its environment's colour adjustment.
#ifdef QUILLORY_LIGHTS
#ifdef QUILLORY_ADJUST
#define Q_ADJUST true
#else
#define Q_ADJUST false
#endif
#else
#define Q_ADJUST (q_misc.y > 0.5)
#endif
// Ambient plus Lambert diffuse of the directional lights on a linear albedo.
vec3 q_light(vec3 albedo, vec3 n, vec3 wpos) {
    vec3 c = q_ambient.rgb * albedo;
    // One light at most casts the shadow, so it is looked up once, outside the loop.
    float shadowed = mix(1.0, q_shadow_at(wpos, n), q_shadow.x);
#ifdef QUILLORY_LIGHTS
    for (int i = 0; i < QUILLORY_LIGHTS; ++i) {
#else
    int count = int(q_misc.x);
    for (int i = 0; i < 4; ++i) {
        if (i >= count) break;
#endif
        float d = max(dot(n, -q_light_dir[i].xyz), 0.0);
        if (d <= 0.0) continue;
        float sh = 1.0;
        if (q_light_color[i].w > 0.5) sh = shadowed;
        c += albedo * q_light_color[i].rgb * (d * sh);
    }
    return c;
}
// Linear tone map, sRGB encoding, then the environment's colour adjustment.
vec4 q_finish(vec3 linear, float alpha) {
    vec3 c = clamp(linear * q_env.x, 0.0, 1.0);
    c = q_linear_to_srgb(c);
    if (Q_ADJUST) {
        c *= q_env.y;
        c = mix(vec3(0.5), c, q_env.z);
        c = mix(vec3(dot(c, vec3(1.0 / 3.0))), c, q_env.w);
        c = clamp(c, 0.0, 1.0);
    }
    return vec4(c, clamp(alpha, 0.0, 1.0));
}
)GLSL";

const char* kStandardVert = R"GLSL(
out vec4 v_color;
out vec3 v_normal;
out vec3 v_world;
// Centroid: with multisampling an edge pixel's centre can lie outside its triangle, and a texture atlas
// would then show the neighbouring tile there.
centroid out vec2 v_uv;
uniform int u_billboard;  // 0 fixed, 1 facing the camera, 2 turning about y only
void main() {
    mat4 m = q_model();
    vec4 wp;
    if (u_billboard == 0) {
        wp = m * vec4(a_position, 1.0);
        v_normal = q_normal(m, a_normal);
    } else {
        vec3 right = vec3(q_view[0][0], q_view[1][0], q_view[2][0]);
        vec3 up = vec3(q_view[0][1], q_view[1][1], q_view[2][1]);
        vec3 back = vec3(q_view[0][2], q_view[1][2], q_view[2][2]);
        if (u_billboard == 2) {
            up = vec3(0.0, 1.0, 0.0);
            right = normalize(vec3(right.x, 0.0, right.z) + vec3(1e-6, 0.0, 0.0));
            back = cross(right, up);
        }
        vec3 s = vec3(length(m[0].xyz), length(m[1].xyz), length(m[2].xyz));
        vec3 p = a_position * s;
        wp = vec4(m[3].xyz + right * p.x + up * p.y + back * p.z, 1.0);
        v_normal = back;
    }
    v_world = wp.xyz;
    v_color = a_color * a_inst_color;
    v_uv = a_uv;
    gl_Position = q_view_proj * wp;
}
)GLSL";

// The texture is decoded from sRGB here, while u_albedo and the vertex colour are multiplied in as
// they come. The scissor tests the product of all alphas, so a fading vertex colour can cut a
// pixel too; at a scissor of 0 nothing with non-negative alpha is discarded. Turning the normal on
// back faces lets surfaces drawn without culling be lit from both sides.
const char* kStandardFrag = R"GLSL(
in vec4 v_color;
in vec3 v_normal;
in vec3 v_world;
centroid in vec2 v_uv;
uniform vec4 u_albedo;
uniform ivec4 u_flags;  // x vertex colour, y unshaded, z texture
uniform float u_alpha_scissor;
uniform sampler2D u_albedo_tex;
void main() {
    vec4 c = u_albedo;
    if (u_flags.x != 0) c *= v_color;
    if (u_flags.z != 0) {
        vec4 t = texture(u_albedo_tex, v_uv);
        c *= vec4(q_srgb_to_linear(t.rgb), t.a);
    }
    if (c.a < u_alpha_scissor) discard;
    vec3 rgb = c.rgb;
    if (u_flags.y == 0) rgb = q_light(c.rgb, normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0), v_world);
    o_color = q_finish(rgb, c.a);
}
)GLSL";

// The model product is taken first and the view projection after it, as in the standard program's
// fixed case. Regrouping the factors would round differently, and the depths of the two passes
// would no longer match.
const char* kDepthVert = R"GLSL(
#pragma quillory_plain_position
void main() { gl_Position = q_view_proj * (q_model() * vec4(a_position, 1.0)); }
)GLSL";
const char* kDepthFrag = R"GLSL(
void main() { o_color = vec4(1.0); }
)GLSL";

// Makes one triangle from gl_VertexID alone, with no vertex data: ids 0, 1 and 2 give (-1, -1),
// (3, -1) and (-1, 3), which covers the whole screen. With z equal to w the depth is that of the
// far plane, so a less-or-equal test passes only where nothing nearer was drawn.
const char* kSkyVert = R"GLSL(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)GLSL";
// The view ray runs from the pixel's near point to its far point, which also holds for an
// orthographic camera. t is 0 at the horizon and 1 straight up or down. The exponent is the
// inverse of the curve, so smaller curves leave the horizon colour sooner: at a curve of 0.5 and t
// = 0.5 the mix is 1 - 0.5^2 = 0.75. The floor of 1e-3 avoids dividing by zero.
const char* kSkyFrag = R"GLSL(
in vec2 v_ndc;
uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_ground_bottom;
uniform vec3 u_ground_horizon;
uniform vec2 u_curves;  // sky, ground
void main() {
    vec4 a = q_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
    vec4 b = q_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float ang = acos(clamp(dir.y, -1.0, 1.0));
    vec3 c;
    if (dir.y >= 0.0) {
        float t = 1.0 - ang / 1.5707963;
        c = mix(u_sky_horizon, u_sky_top, clamp(1.0 - pow(1.0 - t, 1.0 / max(u_curves.x, 1e-3)), 0.0, 1.0));
    } else {
        float t = (ang - 1.5707963) / 1.5707963;
        c = mix(u_ground_horizon, u_ground_bottom,
                clamp(1.0 - pow(1.0 - t, 1.0 / max(u_curves.y, 1e-3)), 0.0, 1.0));
    }
    o_color = q_finish(c, 1.0);
}
)GLSL";

// Holds a reference to every program got by name, so those live on after their callers let go.
// Programs from from_source() are not entered here.
std::map<std::string, std::shared_ptr<ShaderProgram>>& cache() {
    static std::map<std::string, std::shared_ptr<ShaderProgram>> c;
    return c;
}

}  // namespace

void set_shader_global(std::string_view name, ShaderValue v) {
    auto& g = globals_map();
    auto it = g.find(name);
    if (it == g.end())
        g.emplace(std::string(name), std::move(v));
    else
        it->second = std::move(v);
    // Counts up even when the value is unchanged, so each set costs every build in use one upload
    // of all globals at its next use().
    ++g_globals_version;
}

// The pointer survives later sets: map nodes do not move, and set_shader_global() assigns in
// place, so it then shows the new value. An unknown name gives nullptr.
const ShaderValue* shader_global(std::string_view name) {
    auto& g = globals_map();
    auto it = g.find(name);
    return it == g.end() ? nullptr : &it->second;
}

// No conversion takes place: a global stored as int 2 yields def, not 2.0.
float shader_global_float(std::string_view name, float def) {
    const ShaderValue* v = shader_global(name);
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    return def;
}

const std::map<std::string, ShaderValue, std::less<>>& shader_globals() {
    return globals_map();
}
uint64_t shader_globals_version() {
    return g_globals_version;
}

// Leaves out kCommon, so this text has neither the version line nor the Frame block that its
// helpers are used with.
const char* ShaderProgram::vertex_prelude() {
    return kVertex;
}
const char* ShaderProgram::fragment_prelude() {
    return kFragment;
}

// Makes no GL call, so programs can be created before there is a context. The markers are plain
// substring searches, which also match inside comments.
std::shared_ptr<ShaderProgram> ShaderProgram::from_source(std::string name, std::string vert,
                                                          std::string frag) {
    std::shared_ptr<ShaderProgram> p(new ShaderProgram());
    p->name_ = std::move(name);
    // Searched in the caller's own text rather than the joined source: the preludes themselves
    // contain names such as q_albedo, q_light and q_model, and every program would match.
    p->plain_position_ = vert.find("#pragma quillory_plain_position") != std::string::npos;
    p->depth_like_ = p->plain_position_ && frag.find("discard") == std::string::npos &&
                     frag.find("gl_FragDepth") == std::string::npos;
    p->cutout_ = frag.find("#pragma quillory_cutout") != std::string::npos;
    p->reads_gamma_ = frag.find("q_albedo") != std::string::npos;
    // A match chooses how the view's facts reach the shader. Without one the prelude reads the
    // light count and the adjustment flag from q_misc at run time, and one build serves all views.
    p->per_view_ = frag.find("q_light") != std::string::npos || frag.find("q_finish") != std::string::npos;
    p->per_draw_ = vert.find("q_model") != std::string::npos;
    p->vsrc_ = joined({kCommon, kVertex, vert});
    p->fsrc_ = joined({kCommon, kFragment, frag});
    // Has to come after the joins above, because the moves leave vert and frag without their text.
    if (p->cutout_) {
        p->vert_body_ = std::move(vert);
        p->frag_body_ = std::move(frag);
    }
    return p;
}

// Compiles nothing itself; the companion is an ordinary program that builds on its own first use.
// The slot owns it, so the returned pointer is good for as long as this program lives.
ShaderProgram* ShaderProgram::companion(std::shared_ptr<ShaderProgram>& slot, const char* define) {
    if (!cutout_) return nullptr;
    if (!slot) {
        slot = from_source(name_ + " (" + define + ")", vert_body_,
                           std::string("#define ") + define + " 1\n" + frag_body_);
        slot->cutout_ = false;
    }
    return slot.get();
}

ShaderProgram* ShaderProgram::cutout_depth() {
    return companion(cutout_depth_, "QUILLORY_DEPTH_ONLY");
}

ShaderProgram* ShaderProgram::cutout_laid() {
    return companion(cutout_laid_, "QUILLORY_DEPTH_LAID");
}

// Never returns null: a program whose files cannot be read comes back as an object whose ready()
// is false.
std::shared_ptr<ShaderProgram> ShaderProgram::get(const std::string& name) {
    auto& c = cache();
    auto it = c.find(name);
    if (it != c.end()) return it->second;
    std::shared_ptr<ShaderProgram> p;
    if (name == "standard") {
        p = from_source(name, kStandardVert, kStandardFrag);
    } else if (name == "depth") {
        p = from_source(name, kDepthVert, kDepthFrag);
    } else if (name == "sky") {
        p = from_source(name, kSkyVert, kSkyFrag);
    } else {
        // Only plain names: no path parts from callers.
        bool safe =
            !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos;
        auto v = safe ? read_file(data_path("shaders/" + name + ".vert")) : std::nullopt;
        auto f = safe ? read_file(data_path("shaders/" + name + ".frag")) : std::nullopt;
        // An absent stage becomes an empty string here; missing_ then keeps ready() from ever
        // compiling it.
        p = from_source(name, v.value_or(""), f.value_or(""));
        if (!v || !f) {
            p->missing_ = true;
            p->error_ = "missing shaders/" + name + ".vert or .frag";
            log("render", "shader %s: %s", name.c_str(), p->error_.c_str());
        }
    }
    // Missing programs are cached as well, so the files are not looked for again and the message
    // is logged once per name.
    c[name] = p;
    return p;
}

ShaderProgram::~ShaderProgram() {
    // A GL name means something only in the context that made it. After a change of context the
    // same number may belong to a new object, which a delete here would destroy.
    for (Build& b : builds_)
        if (b.id && b.serial == Window::context_serial()) glDeleteProgram(b.id);
}

void ShaderProgram::set_view(View v) {
    g_view = v;
}

// Example: 2 lights with adjustment give v = 1 + 4 + 1 = 6, so slot 12 with instances and 13
// without. The clamp bounds v at 1 + 8 + 1 = 10, whose slot 21 is the last of the 22. Programs
// without q_light or q_finish stay at v = 0, and those without q_model share one slot for both
// kinds of draw.
ShaderProgram::Build& ShaderProgram::build_for(bool instanced) {
    const size_t v =
        per_view_ ? 1 + size_t(std::clamp(g_view.lights, 0, 4)) * 2 + (g_view.adjust ? 1 : 0) : 0;
    return builds_[v * 2 + (per_draw_ && !instanced ? 1 : 0)];
}

ShaderProgram::Build& ShaderProgram::bound() {
    return bound_ ? *bound_ : build_for(true);
}

const ShaderProgram::Build& ShaderProgram::bound() const {
    return const_cast<ShaderProgram*>(this)->bound();
}

// Can compile in the middle of a frame, when a view or kind of draw turns up for the first time.
// The standard locations and sampler units are set in the same step.
bool ShaderProgram::ready(bool instanced) {
    if (missing_) return false;
    Build& b = build_for(instanced);
    // A new context: build again from the kept sources.
    if (b.id && b.serial != Window::context_serial()) b = Build();
    // Keeps a source that fails from being compiled again at each draw. A failed build has id 0,
    // so the reset for a new context does not reopen it either.
    if (!b.tried) {
        // Set before the call because build() clears it again when there is no context; that case
        // is not the source's fault and is tried anew later.
        b.tried = true;
        b.ok = build(b, instanced);
        if (!b.ok) log("render", "shader %s does not build: %s", name_.c_str(), error_.c_str());
    }
    return b.ok;
}

// Programs that never mention q_albedo answer false whatever the global is, so a change of gamma
// does not rebuild them.
bool ShaderProgram::gamma_wanted() const {
    return reads_gamma_ && shader_global_float("albedo_gamma", 1.0f) != 1.0f;
}

bool ShaderProgram::build(Build& b, bool instanced) {
    if (!Window::context_alive()) {
        b.tried = false;
        error_ = "no GL context";
        return false;
    }
    // Remembered so that use() can tell whether a later change of the global calls for different
    // code.
    b.gamma = gamma_wanted();
    std::string defines;
    if (b.gamma) defines += "#define QUILLORY_ALBEDO_GAMMA 1\n";
    if (per_view_) {
        defines += "#define QUILLORY_LIGHTS " + std::to_string(std::clamp(g_view.lights, 0, 4)) + "\n";
        if (g_view.adjust) defines += "#define QUILLORY_ADJUST 1\n";
    }
    // After the version line, which must stay first.
    const size_t line = fsrc_.find('\n') + 1;
    // The stages are cut separately: the fragment defines and the no-instances define each go to
    // one stage, directly below its version line and ahead of the prelude that tests them.
    const size_t vline = vsrc_.find('\n') + 1;
    const char* vdefines = per_draw_ && !instanced ? "#define QUILLORY_NO_INSTANCES 1\n" : "";
    GLuint prog = gl_link_program(vsrc_.substr(0, vline) + vdefines + vsrc_.substr(vline),
                                  fsrc_.substr(0, line) + defines + fsrc_.substr(line), &error_, "o_color");
    // Leaves id at 0, which location() and the destructor take as no program.
    if (!prog) return false;
    b.id = prog;
    b.serial = Window::context_serial();
    // GLSL 3.30 cannot state a block's binding in the source, so it is assigned here. It is part
    // of the program's state and needs setting once per build.
    GLuint block = glGetUniformBlockIndex(prog, "Frame");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(prog, block, 0);
    // glUniform1i writes to the current program, so this one must be made current first. It stays
    // current afterwards: a ready() that compiles changes the GL program in use.
    glUseProgram(prog);
    GLint sh = glGetUniformLocation(prog, "q_shadow_map");
    // Samplers start out on unit 0, where the albedo texture goes. A shadow sampler and a 2D
    // sampler on the same unit would make draws fail.
    if (sh >= 0) glUniform1i(sh, UNIT_SHADOW);
    b.std.model = glGetUniformLocation(prog, "u_model");
    b.std.albedo = glGetUniformLocation(prog, "u_albedo");
    b.std.flags = glGetUniformLocation(prog, "u_flags");
    b.std.alpha_scissor = glGetUniformLocation(prog, "u_alpha_scissor");
    b.std.billboard = glGetUniformLocation(prog, "u_billboard");
    b.std.color_scale = glGetUniformLocation(prog, "u_color_scale");
    GLint al = glGetUniformLocation(prog, "u_albedo_tex");
    if (al >= 0) glUniform1i(al, UNIT_ALBEDO);
    return true;
}

// Locations differ from build to build, so one fetched here must not be kept across a use() that
// may bind another. Names the build lacks are cached as -1, which set() skips.
int ShaderProgram::location(const std::string& uniform) {
    Build& b = bound();
    auto it = b.locs.find(uniform);
    if (it != b.locs.end()) return it->second;
    int l = b.id ? glGetUniformLocation(b.id, uniform.c_str()) : -1;
    b.locs[uniform] = l;
    return l;
}

const ShaderProgram::Std& ShaderProgram::std_locations() const {
    return bound().std;
}

uint32_t ShaderProgram::id() const {
    return bound().id;
}

// Writes to whichever GL program is current, so use() must have come first.
void ShaderProgram::set(int loc, const ShaderValue& v, int* next_unit) {
    if (loc < 0) return;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, float>)
                glUniform1f(loc, x);
            else if constexpr (std::is_same_v<T, int>)
                glUniform1i(loc, x);
            else if constexpr (std::is_same_v<T, glm::vec2>)
                glUniform2fv(loc, 1, glm::value_ptr(x));
            else if constexpr (std::is_same_v<T, glm::vec3>)
                glUniform3fv(loc, 1, glm::value_ptr(x));
            else if constexpr (std::is_same_v<T, glm::vec4>)
                glUniform4fv(loc, 1, glm::value_ptr(x));
            else if constexpr (std::is_same_v<T, glm::mat4>)
                glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(x));
            else if constexpr (std::is_same_v<T, std::shared_ptr<Texture>>) {
                // A null texture, a missing counter or a counter that has reached the shadow map's
                // unit leaves the uniform as it was. A counter starting at 1 thus serves six
                // textures, on units 1 to 6.
                if (!x || !next_unit || *next_unit >= UNIT_SHADOW) return;
                int unit = (*next_unit)++;
                x->bind(unit);
                glUniform1i(loc, unit);
            }
        },
        v);
}

bool ShaderProgram::use(bool instanced) {
    if (!ready(instanced)) return false;
    Build& b = build_for(instanced);
    // The version is compared first, so the lookup of the gamma by name is skipped while no global
    // has changed.
    if (b.globals_seen != g_globals_version && b.gamma != gamma_wanted()) {
        // The albedo gamma is compiled in or out: build again for its new value.
        glDeleteProgram(b.id);
        // Resets the slot in place, so b and any bound_ pointing to it stay valid. The fresh state
        // has tried off, which makes ready() compile again.
        b = Build();
        if (!ready(instanced)) return false;
    }
    glUseProgram(b.id);
    // Must precede the upload below, since location() looks names up in the bound build. builds_
    // is a fixed array in an object that cannot be copied, so the pointer does not go stale.
    bound_ = &b;
    if (b.globals_seen != g_globals_version) {
        // Uniform values belong to one GL program, hence the mark per build: after one change of a
        // global, two builds of the same program each upload once.
        b.globals_seen = g_globals_version;
        // Texture-valued globals are not supported: texture units belong to the draw's material.
        for (const auto& [name, v] : globals_map()) set(location(name), v, nullptr);
    }
    return true;
}

}  // namespace engine
