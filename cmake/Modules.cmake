# Every folder of engine/ and src/ is one static library built from the files it holds, so adding a
# class never means editing a CMakeLists.
function(quill_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# Test code is compiled, not optimised: nearly all of its build time went to optimising assertions. The
# code under test keeps the build's own flags. Line tables stay for backtraces.
set(QUILL_TEST_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O0>" "$<$<NOT:$<CONFIG:Debug>>:-g1>")

# One test executable per tests/ folder; each GoogleTest case becomes a ctest entry.
function(quill_tests name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${QUILL_TEST_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY QUILL_TEST_TARGETS ${name})
  target_link_libraries(${name} PRIVATE ${M_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;QUILLORY_TEST=1" TIMEOUT 300)
endfunction()

# A target whose files include Asio or Beast: every such file must see the same separate-compilation
# switches, and only engine_net builds the compiled parts (engine/net/AsioBeastSrc.cpp). They compile
# slowly, so they are built with less optimisation and line tables only (their cost is the compiler's, not
# the game's: a few messages a frame), and share a precompiled header of Asio and Beast.
set(QUILL_ASIO_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O1>" "$<$<NOT:$<CONFIG:Debug>>:-g1>")
function(quill_asio target)
  target_compile_definitions(${target} PRIVATE BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION)
  target_compile_options(${target} PRIVATE ${QUILL_ASIO_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY QUILL_ASIO_TARGETS ${target})
endfunction()

# Every target defined in dir and the folders below it (the build-wide settings walk them after all are made).
function(quill_all_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${subdirs})
    quill_all_targets(${s} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
