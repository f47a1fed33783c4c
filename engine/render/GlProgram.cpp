#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

namespace engine {
namespace {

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

unsigned gl_link_program(const std::string& vert, const std::string& frag, std::string* error,
                         const char* frag_out) {
    std::string err;
    GLuint vs = compile(GL_VERTEX_SHADER, vert, &err);
    if (!vs) {
        if (error) *error = "vertex: " + err;
        return 0;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, frag, &err);
    if (!fs) {
        glDeleteShader(vs);
        if (error) *error = "fragment: " + err;
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    if (frag_out) glBindFragDataLocation(prog, 0, frag_out);
    glLinkProgram(prog);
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
