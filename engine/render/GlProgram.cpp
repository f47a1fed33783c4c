/*
 * Builds a GL program from two shader texts: each is compiled, both are attached, linked and then
 * released, and the program's id is returned. Under Emscripten each text first passes through
 * gles_source. A failure at any stage deletes what was made so far and returns 0, with the stage
 * named in front of the driver's log.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

namespace engine {
namespace {

// err must not be null here, while gl_link_program accepts a null error because it passes its own
// string.
GLuint compile(GLenum type, const std::string& src, std::string* err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        std::string log(size_t(n > 1 ? n : 1), '\0');
        glGetShaderInfoLog(s, n, nullptr, log.data());
        *err = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// "#version 330 core" goes as a whole line, profile word included. The eight lines put in its
// place move later lines down by seven, which shows in the line numbers of compile logs.
std::string gles_source(const std::string& src) {
    size_t at = src.find("#version 330");
    if (at == std::string::npos) return src;
    // The version line must stay the first line; nothing but blanks and comments may stand before it.
    size_t end = src.find('\n', at);
    if (end == std::string::npos) end = src.size();
    static const char* const ES_HEAD =
        "#version 300 es\n"
        "precision highp float;\n"
        "precision highp int;\n"
        "precision highp sampler2D;\n"
        "precision highp sampler3D;\n"
        "precision highp samplerCube;\n"
        "precision highp sampler2DShadow;\n"
        "precision highp sampler2DArray;\n";
    std::string out = src.substr(0, at) + ES_HEAD;
    if (end < src.size()) out += src.substr(end + 1);
    return out;
}

unsigned gl_link_program(const std::string& vert, const std::string& frag, std::string* error,
                         const char* frag_out) {
    std::string err;
#if defined(__EMSCRIPTEN__)
    GLuint vs = compile(GL_VERTEX_SHADER, gles_source(vert), &err);
#else
    GLuint vs = compile(GL_VERTEX_SHADER, vert, &err);
#endif
    if (!vs) {
        if (error) *error = "vertex: " + err;
        return 0;
    }
#if defined(__EMSCRIPTEN__)
    GLuint fs = compile(GL_FRAGMENT_SHADER, gles_source(frag), &err);
#else
    GLuint fs = compile(GL_FRAGMENT_SHADER, frag, &err);
#endif
    if (!fs) {
        glDeleteShader(vs);
        if (error) *error = "fragment: " + err;
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // Output bindings take effect at link time, so this has to come before glLinkProgram.
    if (frag_out) glBindFragDataLocation(prog, 0, frag_out);
    glLinkProgram(prog);
    // GL keeps an attached shader until its program lets go of it, so both can be deleted whether
    // or not the link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &n);
        std::string log(size_t(n > 1 ? n : 1), '\0');
        glGetProgramInfoLog(prog, n, nullptr, log.data());
        if (error) *error = "link: " + log;
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

}  // namespace engine
