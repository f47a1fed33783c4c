# Precompiled headers for the heaviest library headers. Nearly every file parses the JSON library (about two
# seconds a file alone), GLM and much of the standard library again; one precompiled header for the
# optimised code and one for the tests carry them instead. With ccache the cache does that job, and a
# precompiled header would keep it from caching (and from sharing objects between checkouts), so the default
# follows the compiler launcher.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(_quill_pch_default OFF)
else()
  set(_quill_pch_default ON)
endif()
option(QUILLORY_PCH "Precompiled headers for the heaviest library headers (off with ccache)" ${_quill_pch_default})

set(QUILL_PCH_HEADERS
    <algorithm>
    <array>
    <chrono>
    <cmath>
    <cstdint>
    <deque>
    <filesystem>
    <functional>
    <map>
    <memory>
    <optional>
    <set>
    <span>
    <sstream>
    <string>
    <string_view>
    <unordered_map>
    <utility>
    <variant>
    <vector>
    <glm/glm.hpp>
    <glm/gtc/constants.hpp>
    <glm/gtc/matrix_transform.hpp>
    <nlohmann/json.hpp>)

# The network transport's files spend seconds each on Asio's and Beast's headers alone.
set(QUILL_ASIO_PCH_HEADERS
    <chrono>
    <deque>
    <functional>
    <map>
    <memory>
    <optional>
    <string>
    <vector>
    <boost/asio/connect.hpp>
    <boost/asio/io_context.hpp>
    <boost/asio/ip/tcp.hpp>
    <boost/asio/ssl.hpp>
    <boost/asio/steady_timer.hpp>
    <boost/beast/core.hpp>
    <boost/beast/http.hpp>
    <boost/beast/ssl.hpp>
    <boost/beast/websocket.hpp>
    <boost/beast/websocket/ssl.hpp>)

# Gives every C++ target of the build one of the precompiled headers. A header is only used by files
# compiled with the flags it was built with: the optimised code shares one, the tests (their own flags)
# another, a target with options of its own builds its own, and a file with options of its own goes
# without.
function(quill_pch_apply)
  if(NOT QUILLORY_PCH)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/quill_pch.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// Host of a shared precompiled header.\n")
  add_library(quill_pch_code STATIC ${stub})
  target_link_libraries(quill_pch_code PRIVATE engine_core)
  target_precompile_headers(quill_pch_code PRIVATE ${QUILL_PCH_HEADERS})
  get_property(tests GLOBAL PROPERTY QUILL_TEST_TARGETS)
  if(tests)
    add_library(quill_pch_tests STATIC ${stub})
    target_link_libraries(quill_pch_tests PRIVATE engine_core GTest::gtest)
    target_compile_options(quill_pch_tests PRIVATE ${QUILL_TEST_OPTIONS})
    target_precompile_headers(quill_pch_tests PRIVATE ${QUILL_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  get_property(asio GLOBAL PROPERTY QUILL_ASIO_TARGETS)
  if(asio)
    add_library(quill_pch_asio STATIC ${stub})
    target_link_libraries(quill_pch_asio PRIVATE engine_net)
    quill_asio(quill_pch_asio)
    target_precompile_headers(quill_pch_asio PRIVATE ${QUILL_ASIO_PCH_HEADERS})
  endif()

  quill_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR t MATCHES "^quill_pch_")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    set(cxx FALSE)
    foreach(s ${srcs})
      if(s MATCHES "\\.cpp$")
        cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir})
        set(cxx TRUE)
        get_source_file_property(own ${s} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
        if(own)
          set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endforeach()
    if(NOT cxx)
      continue()
    endif()
    # Every target starts from its folder's options; only options added to a target make it differ.
    get_target_property(opts ${t} COMPILE_OPTIONS)
    get_property(dir_opts DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS)
    if(t IN_LIST tests)
      target_precompile_headers(${t} REUSE_FROM quill_pch_tests)
    elseif(t IN_LIST asio)
      target_precompile_headers(${t} REUSE_FROM quill_pch_asio)
    elseif(NOT "${opts}" STREQUAL "${dir_opts}")
      target_precompile_headers(${t} PRIVATE ${QUILL_PCH_HEADERS})
    else()
      target_precompile_headers(${t} REUSE_FROM quill_pch_code)
    endif()
  endforeach()
endfunction()
