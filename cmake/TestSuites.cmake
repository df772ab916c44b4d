# Runs at test time (ctest includes it through quelvo_discover_suites in tests/CMakeLists.txt):
# lists the cases of one test program and writes one CTest entry per test suite, each running its
# suite's cases in one process. A process of a test program costs about 0.2-0.4 s before its first
# case (loading Qt and the application library), more than most cases take, so one process per case
# spent most of the test run starting programs.
#
# quelvo_write_suites(<program> <working dir> <output file> <name prefix> <xml dir>)
function(quelvo_write_suites program workdir out prefix xmldir)
  execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}" TIMEOUT 30
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${program} (${rc}):\n${listing}")
  endif()
  # A list element must not hold an unmatched bracket (parameter values print them), or the lines
  # after it join into one element.
  string(REGEX REPLACE "[][;]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(_run_${suite} 0)
      set(_off_${suite} 0)
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      if(suite MATCHES "^DISABLED_" OR CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR _off_${suite} "${_off_${suite}} + 1")
      else()
        math(EXPR _run_${suite} "${_run_${suite}} + 1")
      endif()
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    set(name "${prefix}.${suite}")
    string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" xml "${name}")
    # Each case had 120 s of its own; a suite gets that plus room for each of its cases.
    math(EXPR timeout "120 + 15 * ${_run_${suite}}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==] "
      "[==[--gtest_output=xml:${xmldir}/${xml}.xml]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] "
      "ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout} LABELS cases=${_run_${suite}}")
    if(_run_${suite} EQUAL 0)
      string(APPEND script " DISABLED TRUE")
    endif()
    # Suites of the local-network server listen on its fixed port, one at a time.
    if(suite MATCHES "RedeLocal")
      string(APPEND script " RESOURCE_LOCK porta_5185")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${out}" "${script}")
endfunction()
