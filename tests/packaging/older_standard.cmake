# A program that includes libPlt.h under a standard older than C++20 stops
# with one message that names C++20, not a page about std::span; under
# C++20 the same program compiles.
#
# This file is also the script the test runs:
#   cmake -DCXX=<compiler> -DINCLUDE=<dir of libPlt.h> -DWORK=<dir> -P tests/packaging/older_standard.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  file(MAKE_DIRECTORY ${WORK})
  file(WRITE ${WORK}/includes_libplt.cpp "#include \"libPlt.h\"\nint main() { return 0; }\n")
  set(ENV{LC_ALL} C)
  foreach(standard c++11 c++17)
    execute_process(COMMAND ${CXX} -std=${standard} -I${INCLUDE} -c includes_libplt.cpp -o includes_libplt.o
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX MATCHALL "error:" errors "${err}")
    list(LENGTH errors count)
    if(rc EQUAL 0 OR NOT count EQUAL 1 OR NOT err MATCHES "libPlt.h needs C\\+\\+20")
      message(FATAL_ERROR "-std=${standard}: expected the one message naming C++20, got:\n${err}")
    endif()
  endforeach()
  execute_process(COMMAND ${CXX} -std=c++20 -I${INCLUDE} -c includes_libplt.cpp -o includes_libplt.o
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "-std=c++20 does not compile:\n${err}")
  endif()
  return()
endif()

if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_test(NAME Packaging.OlderStandardGetsOneMessageNamingCxx20
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DINCLUDE=${PROJECT_SOURCE_DIR}/libPlt/include
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/older_standard
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/older_standard.cmake)
  set_tests_properties(Packaging.OlderStandardGetsOneMessageNamingCxx20 PROPERTIES LABELS core)
endif()
