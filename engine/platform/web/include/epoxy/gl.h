#pragma once
// The web build's GL header: WebGL 2 through emscripten's GLES 3.0 bindings, with the few desktop GL
// calls the engine makes given their ES form, so the renderer has one source for both platforms.
#include <GLES3/gl3.h>

#ifndef GL_TIMESTAMP
#define GL_TIMESTAMP 0x8E28
#endif

// ES has the float form only.
inline void glClearDepth(double d) {
    glClearDepthf(float(d));
}

// ES selects colour buffers as a list.
inline void glDrawBuffer(GLenum buf) {
    glDrawBuffers(1, &buf);
}

// ES has no bound output names: a program's only output is colour 0 either way.
inline void glBindFragDataLocation(GLuint, GLuint, const char*) {}

// WebGL 2 has no timestamp queries: the GPU timer stays at "no result", as on a desktop driver without
// them.
inline void glQueryCounter(GLuint, GLenum) {}
inline void glGetQueryObjectiv(GLuint, GLenum, GLint* v) {
    if (v) *v = 0;
}
inline void glGetQueryObjectui64v(GLuint, GLenum, GLuint64* v) {
    if (v) *v = 0;
}

// WebGL 2 has no multi-draw without an extension: the runs go one draw each.
inline void glMultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count, GLsizei runs) {
    for (GLsizei i = 0; i < runs; ++i) glDrawArrays(mode, first[i], count[i]);
}
inline void glMultiDrawElements(GLenum mode, const GLsizei* count, GLenum type, const void* const* offsets,
                                GLsizei runs) {
    for (GLsizei i = 0; i < runs; ++i) glDrawElements(mode, count[i], type, offsets[i]);
}
