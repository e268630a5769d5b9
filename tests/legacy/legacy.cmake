# The legacy interface from Fortran 77: a program in the old style, built
# with gfortran against libPlt, without and with module libplt;
# tests/test_legacy_fortran.cpp runs both and compares their PostScript
# with the same calls made from C++.
if(PLT_WITH_FORTRAN)
  foreach(variant legacy_fortran_graph legacy_fortran_graph_module)
    add_executable(${variant} ${CMAKE_CURRENT_SOURCE_DIR}/legacy/legacy_graph.f)
    target_link_libraries(${variant} PRIVATE Plt)
    set_target_properties(${variant} PROPERTIES LINKER_LANGUAGE CXX Fortran_PREPROCESS ON
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                          Fortran_MODULE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/mod_${variant})
    plt_warnings(${variant})
    add_dependencies(test_legacy_fortran ${variant})
  endforeach()
  target_sources(legacy_fortran_graph_module PRIVATE ${PROJECT_SOURCE_DIR}/libPlt/fortran/libplt.f90)
  target_compile_definitions(legacy_fortran_graph_module PRIVATE PLT_USE_MODULE)

  # Old programs' habits, each a program of its own: text passed as INTEGER
  # and Hollerith (compiled as such programs are, with -std=legacy, whose
  # argument mismatches are the point) beside the same text as CHARACTER;
  # a program with its own LINE and NUMBER, which must link against
  # libPlt.a; two figures of one run, each started by PLOTS.
  foreach(program legacy_hollerith legacy_character legacy_own_routines legacy_two_figures)
    add_executable(${program} ${CMAKE_CURRENT_SOURCE_DIR}/legacy/${program}.f)
    target_link_libraries(${program} PRIVATE Plt)
    set_target_properties(${program} PROPERTIES LINKER_LANGUAGE CXX RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    add_dependencies(test_legacy_fortran ${program})
  endforeach()
  target_compile_options(legacy_hollerith PRIVATE -std=legacy)
  plt_warnings(legacy_character)
  plt_warnings(legacy_own_routines)
  plt_warnings(legacy_two_figures)
endif()

# The voltage demo is run as a program by its tests.
if(TARGET test_demo_voltage)
  add_dependencies(test_demo_voltage demo_voltage)
endif()
