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
