# The page: quillory.html (our shell), .js, .wasm and .data, the packaged files under their desktop paths.
set(_web ${CMAKE_SOURCE_DIR}/tools/web)
target_link_options(quillory PRIVATE
  --shell-file ${_web}/shell.html -sMINIFY_HTML=0
  --pre-js ${_web}/pre.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/shaders@/shaders"
  "SHELL:--exclude-file *.txt" "SHELL:--exclude-file *.md"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall)
set_property(TARGET quillory APPEND PROPERTY LINK_DEPENDS ${_web}/shell.html ${_web}/pre.js)
