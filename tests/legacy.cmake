# The legacy interface from Fortran 77: a program in the old style, built
# with gfortran against libPlt; tests/test_legacy_fortran.cpp runs it and
# compares its PostScript with the same calls made from C++.
add_executable(legacy_fortran_graph ${CMAKE_CURRENT_SOURCE_DIR}/fortran_legacy/legacy_graph.f)
target_link_libraries(legacy_fortran_graph PRIVATE Plt)
set_target_properties(legacy_fortran_graph PROPERTIES LINKER_LANGUAGE CXX
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(test_legacy_fortran legacy_fortran_graph)

# The voltage demo is run as a program by its tests.
if(TARGET test_screen_voltage)
  add_dependencies(test_screen_voltage demo_voltage)
endif()
