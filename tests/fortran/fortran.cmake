# Fortran programs that call libPlt through its Fortran entry points.  Each
# tests/fortran/<name>.f90 becomes the program <name> beside the test
# programs, and <name>_module: the same source using module libplt
# (libPlt/fortran/libplt.f90, PLT_USE_MODULE).  test_fortran runs both and checks
# that they produce what the same calls produce from C++.
#
# This file is also the script that checks that the module rejects a wrong
# call at compile time:
#   cmake -DFC=<compiler> -DMODULE=<libplt.f90> -DWORK=<dir> -P tests/fortran/fortran.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  set(ENV{LC_ALL} C)
  execute_process(COMMAND ${FC} -c ${MODULE} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "libplt.f90 does not compile:\n${err}")
  endif()
  # Each case: a call with one wrong argument, and what the compiler says
  # (in the C locale, with plain quotes).  Without the module the same program compiles: nothing
  # checks the arguments of an external routine.
  set(cases
      "call plopen(0.0, 0.0, 2)|Type mismatch in argument 'lunps'"         # REAL for an INTEGER
      "call newfactor(2)|Type mismatch in argument 'f'"                    # INTEGER for a REAL
      "call plchar(1.0, 1.0, 0.2, 7, 0.0, 1)|Type mismatch in argument 'text'"  # INTEGER for a CHARACTER
      "call usetzoom(1, .true.)|Type mismatch in argument 'laspect'"       # INTEGER for a LOGICAL
      "call polyline([1, 2], [1.0, 2.0], 2, 0)|Type mismatch in argument 'x'"  # INTEGER array for a REAL array
      "call getpen(3)|variable definition context"                         # a constant where the result goes
      "call plot(1.0, 2.0)|Missing actual argument for argument 'ifunc'")  # an argument missing
  set(n 0)
  foreach(c IN LISTS cases)
    string(REPLACE "|" ";" parts "${c}")
    list(GET parts 0 call)
    list(GET parts 1 names)
    math(EXPR n "${n} + 1")
    foreach(with IN ITEMS "use libplt" "")
      file(WRITE "${WORK}/wrong${n}.f90" "program wrong\n  ${with}\n  ${call}\nend program wrong\n")
      execute_process(COMMAND ${FC} -c wrong${n}.f90 WORKING_DIRECTORY "${WORK}"
                      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(with STREQUAL "" AND NOT rc EQUAL 0)
        message(FATAL_ERROR "without the module, '${call}' should compile:\n${err}")
      endif()
      if(NOT with STREQUAL "")
        if(rc EQUAL 0)
          message(FATAL_ERROR "with the module, '${call}' compiled")
        endif()
        string(FIND "${out}${err}" "${names}" at)
        if(at EQUAL -1)
          message(FATAL_ERROR "the message for '${call}' lacks \"${names}\":\n${err}")
        endif()
        message(STATUS "rejected: ${call}")
      endif()
    endforeach()
  endforeach()
  return()
endif()

if(NOT PLT_WITH_FORTRAN)
  return()
endif()

file(GLOB FORTRAN_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fortran/*.f90)
foreach(src ${FORTRAN_PROGRAMS})
  get_filename_component(name ${src} NAME_WE)
  foreach(variant ${name} ${name}_module)
    add_executable(${variant} ${src})
    # The library is C++: link with the C++ driver, which CMake gives the
    # Fortran run-time as well.  Only the public interface: Plt.
    target_link_libraries(${variant} PRIVATE Plt)
    set_target_properties(${variant} PROPERTIES LINKER_LANGUAGE CXX Fortran_PREPROCESS ON
                          Fortran_MODULE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/mod_${variant})
    plt_warnings(${variant})
    if(TARGET test_fortran)
      add_dependencies(test_fortran ${variant})
    endif()
  endforeach()
  target_sources(${name}_module PRIVATE ${PROJECT_SOURCE_DIR}/libPlt/fortran/libplt.f90)
  target_compile_definitions(${name}_module PRIVATE PLT_USE_MODULE)
endforeach()
if(TARGET test_fortran)
  target_compile_definitions(test_fortran PRIVATE FORTRAN_BIN_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()

add_test(NAME Fortran.ModuleRejectsWrongArguments
         COMMAND ${CMAKE_COMMAND} -DFC=${CMAKE_Fortran_COMPILER} -DMODULE=${PROJECT_SOURCE_DIR}/libPlt/fortran/libplt.f90
                 -DWORK=${PROJECT_BINARY_DIR}/scratch/fortran_module_reject -P ${PROJECT_SOURCE_DIR}/tests/fortran/fortran.cmake)
set_tests_properties(Fortran.ModuleRejectsWrongArguments PROPERTIES LABELS core)
