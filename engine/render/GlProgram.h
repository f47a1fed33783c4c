#pragma once
// Compiling and linking one GL program, shared by the 3D renderer and the widget layer.
#include <string>

namespace engine {

// The program's id, or 0 with *error set ("vertex: ...", "fragment: ...", "link: ..."). A non-null
// frag_out is bound to colour output 0 before linking. Needs a current GL context.
unsigned gl_link_program(const std::string& vert, const std::string& frag, std::string* error,
                         const char* frag_out = nullptr);

// A GLSL 3.30 source in its OpenGL ES 3.00 form (what WebGL 2 compiles): the version line becomes
// "#version 300 es" followed by default precisions. Sources without a 330 version line come back as
// they are. The web build compiles every program in this form, so the shaders have one source.
std::string gles_source(const std::string& src);

}  // namespace engine
