# Fault injection and replays of fuzz inputs.  The fuzz-input replay links
# the call decoder and the PostScript checker of fuzz/, built here with the
# usual compiler (and its sanitizers in a sanitizer tree).
if(TARGET test_faults_regress)
  target_sources(test_faults_regress PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/plt_calls.cpp
                                             ${PROJECT_SOURCE_DIR}/fuzz/ps_check.cpp)
  target_include_directories(test_faults_regress PRIVATE ${PROJECT_SOURCE_DIR}/fuzz
                                                         ${PROJECT_SOURCE_DIR}/libPlt)
endif()
foreach(t test_faults test_faults_demos)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/libPlt)
    target_sources(${t} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ps_check.cpp)
  endif()
endforeach()
# The demo runs need the programs built.
if(TARGET test_faults_demos)
  foreach(demo demo_voltage demo_fonts demo_squares demo_colormap)
    if(TARGET ${demo})
      add_dependencies(test_faults_demos ${demo})
    endif()
  endforeach()
endif()
