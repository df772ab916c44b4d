# Build speed. The tree is meant to grow several times over, so every target pays attention to it.
#
# Unity builds: CMake compiles the .cpp files of a target in batches, each batch as one translation
# unit, so the Qt and standard headers are parsed once per batch instead of once per file. The rule
# that comes with it: names local to a file (anonymous namespace, `static` functions and constants,
# file-level `using namespace`) share the batch with up to 15 other files. A new file whose local
# helper has the same name as another file's fails to compile ("redefinition of ...") or, worse,
# picks the other overload. Then: give the helper a more specific name, move a helper that several
# files repeat into one shared header, or add the file to the target's unity skip list
# (quelvo_unity_skip in the CMakeLists.txt beside it). -DQUELVO_UNITY_BUILD=OFF builds file by file.
option(QUELVO_UNITY_BUILD "Compile each target's .cpp files in batches" ON)

# quelvo_unity(<target> <batch size>)
function(quelvo_unity target batch)
  if(QUELVO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# quelvo_unity_skip(<file>...): files of the current folder's targets that compile on their own.
function(quelvo_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# quelvo_unity_balanced(<target> <files> <kilobytes>): batches of at most <files> files and at
# most about <kilobytes> of source, the files in their order. A batch is rebuilt whole when one of
# its files changes, so its size bounds the wait after an edit; batches of equal file counts put
# the heavy files of a module (pages, controllers) together into one slow batch. The batches are
# drawn when CMake configures (a new file re-runs it), so edits do not move files between them.
function(quelvo_unity_balanced target max_files max_kb)
  if(NOT QUELVO_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  math(EXPR max_bytes "${max_kb} * 1024")
  set(group 0)
  set(files 0)
  set(lines 0)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(alone ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(own ${src} UNITY_GROUP)
    if(alone OR own)
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE)
    file(SIZE ${path} n)
    math(EXPR total "${lines} + ${n}")
    if(files GREATER 0 AND (files EQUAL max_files OR total GREATER max_bytes))
      math(EXPR group "${group} + 1")
      set(files 0)
      set(total ${n})
    endif()
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP "lote_${group}")
    math(EXPR files "${files} + 1")
    set(lines ${total})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# quelvo_unity_own(<prefix> <files>...): the files are batched among themselves (groups <prefix>_0,
# <prefix>_1, ..., at most 8 files and about 44 KB each, in their order), so a module's arrival
# shifts none of the other batches and its files still share the parsing of their headers.
function(quelvo_unity_own prefix)
  if(NOT QUELVO_UNITY_BUILD)
    return()
  endif()
  set(group 0)
  set(files 0)
  set(bytes 0)
  foreach(src IN LISTS ARGN)
    get_filename_component(path ${src} ABSOLUTE)
    file(SIZE ${path} n)
    math(EXPR total "${bytes} + ${n}")
    if(files GREATER 0 AND (files EQUAL 8 OR total GREATER 45056))
      math(EXPR group "${group} + 1")
      set(files 0)
      set(total ${n})
    endif()
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${prefix}_${group}")
    math(EXPR files "${files} + 1")
    set(bytes ${total})
  endforeach()
endfunction()
