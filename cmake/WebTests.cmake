# The web build's tests in headless Chromium (tools/web/browser-test.mjs), against the page that `make web`
# put in QUILLORY_WEB_PAGE. They report skipped where there is no page, browser or driver (a desktop-only
# build); `make test` builds the page first, so there they run.
set(QUILLORY_WEB_PAGE ${CMAKE_SOURCE_DIR}/build-web/src CACHE PATH "Folder of the web build's page")
find_program(QUILL_NODE node)
if(QUILL_NODE)
  foreach(c tutorial bridge storage online outdated digest canvas)
    add_test(NAME web.${c}
             COMMAND ${QUILL_NODE} ${CMAKE_SOURCE_DIR}/tools/web/browser-test.mjs ${c} ${QUILLORY_WEB_PAGE}
                     ${CMAKE_BINARY_DIR})
    # Each case runs its own browser on the software GL: one at a time.
    set_tests_properties(web.${c} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RESOURCE_LOCK web_browser_slots
                         LABELS web)
  endforeach()
endif()
