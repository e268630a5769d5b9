# Fortran programs that call libPlt through its Fortran entry points.  Each
# tests/fortran/<name>.f90 becomes the program <name> beside the test
# programs; test_fortran runs them and checks what they produce.
file(GLOB FORTRAN_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fortran/*.f90)
foreach(src ${FORTRAN_PROGRAMS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE Plt)
  # The library is C++: link with the C++ driver, which CMake gives the
  # Fortran run-time as well.
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  if(TARGET test_fortran)
    add_dependencies(test_fortran ${name})
  endif()
endforeach()
if(TARGET test_fortran)
  target_compile_definitions(test_fortran PRIVATE FORTRAN_BIN_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()

# The entry points are generated from libPlt.h: a call added to the header
# without rerunning the generator fails here.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME Fortran.EntryPointsMatchTheHeader
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_fortran_api.py --check)
  set_tests_properties(Fortran.EntryPointsMatchTheHeader PROPERTIES LABELS core)
endif()
