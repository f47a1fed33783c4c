# Unity (jumbo) builds: a target's files are compiled a batch at a time, so the heavy headers (the JSON
# library, GoogleTest, GLM, the engine's own) are parsed once a batch instead of once a file. Turn it off to
# see each file compile on its own (a helper of one file must never be picked by another file's call).
option(QUILLORY_UNITY "Compile each library and test program a batch of files at a time" ON)
# Most batches are kept smaller by names their files share; 24 measured best (12 and 48 cost more) for the
# clean build. A target may set QUILL_UNITY_BATCH_SIZE for smaller batches of its own: an edit recompiles the
# whole batch of the file, so the game folders edited most keep theirs small.
set(QUILLORY_UNITY_BATCH_SIZE 24 CACHE STRING "Files in one unity batch")

# Files kept out of the batches, each for a reason of its own:
# - the Asio/Beast files are each among the slowest of the build alone: a batch of them would be the
#   slowest by far (CMake keeps files with definitions or options of their own out anyway);
# - they define macros of their own that would reach the files after them (found by themselves too);
# - a name of theirs clashes with a header's name another file uses.
# Files whose own types hold helpers of their anonymous namespace are kept out as well (below).
set(QUILL_UNITY_SKIP
    engine/core/Files.cpp
    engine/net/AsioBeastSrc.cpp
    engine/net/BeastHttp.cpp
    engine/net/BeastWebSocket.cpp
    engine/net/BeastWsConn_plain.cpp
    engine/net/BeastWsConn_tls.cpp
    engine/net/BeastWsConn_tls_io.cpp
    src/services/Analytics.cpp
    src/services/Net.cpp
    # beside BullMarket.cpp its south wall's turn, an atan2 of constants, would be folded at compile time,
    # a bit off the value the meadow's digest holds
    src/worlds/BullMarket_street.cpp)

# Names a file defines at file scope (its lines that start in the first column): helpers, constants, types
# and aliases, whether in an anonymous namespace or not. Two files that define the same name never share a
# batch: the same signature would not compile, and a different one would quietly become an overload the
# other file's calls could pick. The using-directives of a file go into its key, so a file only shares a
# batch with files that open the same namespaces.
function(_quill_unity_names file out_names out_uses out_key)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_#]")
  set(names)
  set(uses)
  set(key)
  foreach(l IN LISTS lines)
    if(l MATCHES "^using namespace ([A-Za-z0-9_:]+)")
      list(APPEND key ${CMAKE_MATCH_1})
    elseif(l MATCHES "^(return|namespace|case|else|extern|TEST|INSTANTIATE|TYPED_TEST|#)")
      continue()
    elseif(l MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) *=")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(l MATCHES "^using ([A-Za-z0-9_:]*)::([a-z_][A-Za-z0-9_]*) *;")
      # A name brought in by a using-declaration: the same declaration in two files is harmless, but it must
      # not meet a helper of that name defined by another file, nor the same name brought from elsewhere.
      list(APPEND uses "${CMAKE_MATCH_2}=${CMAKE_MATCH_1}")
    elseif(l MATCHES "^using ")
      continue()
    elseif(l MATCHES "^(struct|class|union|enum|enum class|enum struct) ([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(l MATCHES "^[A-Za-z_][^(=]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *\\(")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(l MATCHES "^[A-Za-z_][A-Za-z0-9_:<>, *&]* ([A-Za-z_][A-Za-z0-9_]*) *(=|{|;|\\[)")
      list(APPEND names ${CMAKE_MATCH_1})
      # and every further name of one declaration (constexpr int A = 1, B = 2;)
      string(REGEX MATCHALL ", *[A-Za-z_][A-Za-z0-9_]* *=" more "${l}")
      foreach(m ${more})
        string(REGEX REPLACE "[, =]" "" m "${m}")
        list(APPEND names ${m})
      endforeach()
    endif()
  endforeach()
  list(SORT key)
  string(REPLACE ";" "," key "${key}")
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_uses} ${uses} PARENT_SCOPE)
  set(${out_key} "${key}" PARENT_SCOPE)
endfunction()

# GCC warns (-Wsubobject-linkage) when a type outside the anonymous namespace holds one from inside it,
# unless that happens in the file being compiled: a test fixture made of helpers of its file would warn
# once its file is part of a batch, so such a file builds alone.
function(_quill_unity_anon_held file out)
  file(STRINGS ${file} lines REGEX "^(namespace {|}  // namespace|struct |class |TEST_F\\(|TEST_P\\(|TYPED_TEST\\(|};|    [^ ])")
  set(anon FALSE)
  set(body FALSE)
  set(types)
  foreach(l IN LISTS lines)
    if(l STREQUAL "namespace {")
      set(anon TRUE)
    elseif(l MATCHES "^}  // namespace")
      set(anon FALSE)
    elseif(anon)
      if(l MATCHES "^(struct|class) ([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND types ${CMAKE_MATCH_2})
      endif()
    elseif(types AND (l MATCHES "^(struct|class|TEST_F|TEST_P|TYPED_TEST)" OR (body AND l MATCHES "^    ")))
      foreach(n ${types})
        if(l MATCHES "(^|[^A-Za-z0-9_])${n}([^A-Za-z0-9_]|$)")
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endforeach()
      if(l MATCHES "^(struct|class) [^;]*$")
        set(body TRUE)
      endif()
    elseif(l STREQUAL "};")
      set(body FALSE)
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(quill_unity_apply)
  if(NOT QUILLORY_UNITY)
    return()
  endif()
  quill_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR t MATCHES "^quill_pch_|^fuzz_")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(batch ${t} QUILL_UNITY_BATCH_SIZE)
    if(NOT batch)
      set(batch ${QUILLORY_UNITY_BATCH_SIZE})
    endif()
    if(batch LESS_EQUAL 1)
      continue()
    endif()
    # First fit: each file joins the first batch of its key that has room and none of its names.
    set(ngroups 0)
    set(grouped 0)
    foreach(s ${srcs})
      if(NOT s MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir})
      cmake_path(RELATIVE_PATH s BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
      get_source_file_property(own_opts ${s} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
      get_source_file_property(own_defs ${s} TARGET_DIRECTORY ${t} COMPILE_DEFINITIONS)
      file(STRINGS ${s} macros REGEX "^#(define|undef) ")
      _quill_unity_anon_held(${s} anon_held)
      if(rel IN_LIST QUILL_UNITY_SKIP OR own_opts OR own_defs OR macros OR anon_held)
        set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        continue()
      endif()
      _quill_unity_names(${s} names uses key)
      set(used)
      foreach(u ${uses})
        string(REGEX REPLACE "=.*" "" u "${u}")
        list(APPEND used ${u})
      endforeach()
      set(chosen -1)
      if(ngroups GREATER 0)
        math(EXPR last "${ngroups} - 1")
        foreach(g RANGE ${last})
          if(NOT "${key_${g}}" STREQUAL "${key}" OR count_${g} GREATER_EQUAL batch)
            continue()
          endif()
          set(clash FALSE)
          foreach(n ${names})
            if(n IN_LIST names_${g} OR n IN_LIST used_${g})
              set(clash TRUE)
              break()
            endif()
          endforeach()
          foreach(u n IN ZIP_LISTS uses used)
            if(n IN_LIST names_${g} OR (n IN_LIST used_${g} AND NOT u IN_LIST uses_${g}))
              set(clash TRUE)
              break()
            endif()
          endforeach()
          if(NOT clash)
            set(chosen ${g})
            break()
          endif()
        endforeach()
      endif()
      if(chosen EQUAL -1)
        set(chosen ${ngroups})
        math(EXPR ngroups "${ngroups} + 1")
        set(key_${chosen} "${key}")
        set(count_${chosen} 0)
        set(names_${chosen})
        set(uses_${chosen})
        set(used_${chosen})
      endif()
      list(APPEND names_${chosen} ${names})
      list(APPEND uses_${chosen} ${uses})
      list(APPEND used_${chosen} ${used})
      math(EXPR count_${chosen} "${count_${chosen}} + 1")
      set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES UNITY_GROUP "${t}_${chosen}")
      math(EXPR grouped "${grouped} + 1")
    endforeach()
    if(grouped GREATER 1)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endif()
  endforeach()
endfunction()
