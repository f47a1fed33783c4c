#pragma once
// GLSL programs loaded from shaders/<name>.vert and .frag, with the shared prelude (frame data, vertex
// inputs, lighting, shadow and output helpers) put in front of each stage, and the renderer-wide shader
// parameters ("globals") that every program sees under the same uniform name.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Texture;

using ShaderValue =
    std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, glm::mat4, std::shared_ptr<Texture>>;

// Renderer-wide parameters, settable without a GPU. Defaults: albedo_gamma 1.0, dc_light_k 0.0,
// cube_light_k 0.0, occl_player (0, -1000, 0).
void set_shader_global(std::string_view name, ShaderValue v);
const ShaderValue* shader_global(std::string_view name);
float shader_global_float(std::string_view name, float def);
const std::map<std::string, ShaderValue, std::less<>>& shader_globals();
uint64_t shader_globals_version();

// The rendering method in use. Only the forward renderer exists; the compatibility method (and the
// corrections callers apply for it) never applies here.
inline bool is_compatibility_renderer() {
    return false;
}

// Fixed vertex input locations of every program.
enum VertexAttrib {
    ATTR_POSITION = 0,
    ATTR_NORMAL = 1,
    ATTR_COLOR = 2,
    ATTR_UV = 3,
    ATTR_UV2 = 4,
    ATTR_INST0 = 5,  // instance transform, three rows
    ATTR_INST1 = 6,
    ATTR_INST2 = 7,
    ATTR_INST_COLOR = 8,
    ATTR_INST_CUSTOM = 9,
};
// Texture units the renderer reserves.
enum { UNIT_ALBEDO = 0, UNIT_SHADOW = 7 };

class ShaderProgram {
public:
    // The program named by shaders/<name>.vert/.frag (engine::data_path), cached for the run. Built in:
    // "standard" (lit or unshaded albedo x vertex colour x texture), "depth", "sky".
    static std::shared_ptr<ShaderProgram> get(const std::string& name);
    // A program from source text (the prelude is put in front of both).
    static std::shared_ptr<ShaderProgram> from_source(std::string name, std::string vert, std::string frag);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    const std::string& name() const { return name_; }
    // The vertex stage places vertices as the depth program does (its source says so with
    // "#pragma quillory_plain_position") and the fragment stage neither discards nor writes depth: the
    // depth program can lay down this program's depth ahead of it.
    bool depth_like() const { return depth_like_; }
    // The vertex stage places vertices as the depth program does (whatever the fragment stage does): what
    // it draws lies within its mesh's bounds under the draw's transform.
    bool plain_position() const { return plain_position_; }
    // A cut-out program ("#pragma quillory_cutout" in its fragment stage) discards only where its texture
    // is cut away, and its source knows two companions by QUILLORY_DEPTH_ONLY (the same cut, no colour:
    // it lays the depth ahead) and QUILLORY_DEPTH_LAID (no cut: it shades where an equal depth test finds
    // the laid surface). Both are made on first use; nullptr for other programs.
    bool cutout() const { return cutout_; }
    ShaderProgram* cutout_depth();
    ShaderProgram* cutout_laid();
    // What a view decides for all its fragments: how many lights it has and whether its environment adjusts
    // colours. The renderer sets it for each view before drawing. A program that lights or finishes colours
    // (q_light, q_finish) is built for each such view it is used in, with both compiled in.
    struct View {
        int lights = 0;
        bool adjust = false;
    };
    static void set_view(View v);
    // A program whose vertex stage places by q_model() is also built for each kind of draw, with instances
    // (instanced) or without, whose build leaves the instance's transform out.
    // Compiles on first use, the build for the current view and the kind of draw. False (logged) when the
    // program does not build; callers then draw with the standard program.
    bool ready(bool instanced = true);
    const std::string& error() const { return error_; }
    // Binds the build for the current view and the kind of draw, and brings the globals up to date; false
    // when not ready. location, std_locations and id then answer for that build.
    bool use(bool instanced = true);
    int location(const std::string& uniform);
    // Locations of the uniforms the renderer sets on every program (-1 when a program lacks one).
    struct Std {
        int model = -1, albedo = -1, flags = -1, alpha_scissor = -1, billboard = -1, color_scale = -1;
    };
    const Std& std_locations() const;
    uint32_t id() const;

    // Sets a uniform of this (bound) program; texture values take the given unit.
    void set(int loc, const ShaderValue& v, int* next_unit);

    // Prelude text, for tests and tools.
    static const char* vertex_prelude();
    static const char* fragment_prelude();

private:
    ShaderProgram() = default;
    // One GL program: the program's only one, or one per view and kind of draw it is used in.
    struct Build {
        uint32_t id = 0;
        uint64_t serial = 0;
        bool tried = false, ok = false;
        bool gamma = false;
        uint64_t globals_seen = 0;
        std::map<std::string, int> locs;
        Std std;
    };
    Build& build_for(bool instanced);
    // The build use() bound last (before any, the one with instances).
    Build& bound();
    const Build& bound() const;
    bool build(Build& b, bool instanced);
    // The fragment stage converts albedo (q_albedo) and the "albedo_gamma" global is not 1.
    bool gamma_wanted() const;
    std::string name_, vsrc_, fsrc_, error_;
    bool missing_ = false;
    bool per_view_ = false, per_draw_ = false;
    // [view * 2 + without instances]; view: 0 alone, else 1 + lights * 2 + adjust
    std::array<Build, 22> builds_;
    Build* bound_ = nullptr;
    bool depth_like_ = false;
    bool plain_position_ = false;
    bool cutout_ = false;
    bool reads_gamma_ = false;
    std::string vert_body_, frag_body_;  // kept for the companions of a cut-out program
    std::shared_ptr<ShaderProgram> cutout_depth_, cutout_laid_;
    ShaderProgram* companion(std::shared_ptr<ShaderProgram>& slot, const char* define);
};

}  // namespace engine
