# The web build (emcmake): the game alone, as a page; the tests, benchmarks and tools are the desktop
# build's, and the browser tests drive this page from there.
set(QUILLORY_TESTS OFF CACHE BOOL "" FORCE)
set(QUILLORY_BENCH OFF CACHE BOOL "" FORCE)
set(QUILLORY_FUZZ OFF CACHE BOOL "" FORCE)
set(QUILLORY_SANITIZE OFF CACHE BOOL "" FORCE)
# emcc builds its precompiled headers per target without sharing them; they would only cost time here.
set(QUILLORY_PCH OFF CACHE BOOL "" FORCE)
set(CMAKE_EXECUTABLE_SUFFIX ".html")
