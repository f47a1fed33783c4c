#pragma once
// Compiling and linking one GL program, shared by the 3D renderer and the widget layer.
#include <string>

namespace engine {

// The program's id, or 0 with *error set ("vertex: ...", "fragment: ...", "link: ..."). A non-null
// frag_out is bound to colour output 0 before linking. Needs a current GL context.
unsigned gl_link_program(const std::string& vert, const std::string& frag, std::string* error,
                         const char* frag_out = nullptr);

}  // namespace engine
