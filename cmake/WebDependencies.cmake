# The web build's libraries: the wasm sysroot that tools/web/build-wasm-deps.sh compiles from Debian's
# source packages, and the header-only libraries of the desktop build, seen through a folder of links so
# that no other host header reaches the wasm compiler. The targets carry the desktop build's names, so the
# modules link the same way on both platforms.
set(QUILLORY_WEB_SYSROOT "" CACHE PATH "Sysroot of the wasm libraries (tools/web/build-wasm-deps.sh)")
if(NOT QUILLORY_WEB_SYSROOT OR NOT EXISTS ${QUILLORY_WEB_SYSROOT}/lib/libSDL2.a)
  message(FATAL_ERROR "QUILLORY_WEB_SYSROOT must name the sysroot built by tools/web/build-wasm-deps.sh")
endif()
set(_root ${QUILLORY_WEB_SYSROOT})

set(_hdr ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_hdr})
foreach(h nlohmann toml++ glm stb boost)
  if(NOT EXISTS ${_hdr}/${h})
    file(CREATE_LINK /usr/include/${h} ${_hdr}/${h} SYMBOLIC)
  endif()
endforeach()

function(_quill_web_lib name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;OPTIONS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(L_INCLUDES)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${L_INCLUDES})
  endif()
  set(libs)
  foreach(l ${L_LIBS})
    list(APPEND libs ${_root}/lib/lib${l}.a)
  endforeach()
  set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${libs} ${L_LINK})
  if(L_OPTIONS)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_OPTIONS ${L_OPTIONS})
  endif()
endfunction()

# SDL's audio and event code calls two of emscripten's JS helpers, which a link keeps only when asked.
_quill_web_lib(SDL2::SDL2 INCLUDES ${_root}/include ${_root}/include/SDL2 LIBS SDL2
               LINK -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/js-helpers.json)
_quill_web_lib(nlohmann_json::nlohmann_json INCLUDES ${_hdr})
_quill_web_lib(tomlplusplus::tomlplusplus INCLUDES ${_hdr})
_quill_web_lib(glm::glm INCLUDES ${_hdr})
_quill_web_lib(Boost::boost INCLUDES ${_hdr})
# The GL header of the engine resolves to WebGL 2 (GLES 3.0) with the desktop-only calls in their ES form.
_quill_web_lib(PkgConfig::EPOXY INCLUDES ${CMAKE_SOURCE_DIR}/engine/platform/web/include LINK -sMAX_WEBGL_VERSION=2
               -sMIN_WEBGL_VERSION=2)
_quill_web_lib(PkgConfig::FREETYPE INCLUDES ${_root}/include/freetype2 LIBS freetype)
_quill_web_lib(PkgConfig::HARFBUZZ INCLUDES ${_root}/include/harfbuzz LIBS harfbuzz)
_quill_web_lib(PkgConfig::FONTCONFIG)
_quill_web_lib(PkgConfig::BULLET INCLUDES ${_root}/include/bullet LIBS BulletCollision LinearMath)

add_library(dep_stb INTERFACE)
target_include_directories(dep_stb INTERFACE ${_hdr})
add_library(dep_clipper INTERFACE)
target_include_directories(dep_clipper INTERFACE ${_root}/include)
target_link_libraries(dep_clipper INTERFACE ${_root}/lib/libpolyclipping.a)

# Library throws are caught by the parsers: wasm exceptions, on every object and at the link.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
