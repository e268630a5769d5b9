# The demo tests run the four demo programs (support/demo_runner.h): build
# them with each.
foreach(src ${TEST_SOURCES})
  plt_test_folder(${src} folder)
  if(NOT folder STREQUAL "demos")
    continue()
  endif()
  get_filename_component(name ${src} NAME_WE)
  foreach(demo demo_voltage demo_fonts demo_squares demo_colormap)
    if(TARGET ${demo})
      add_dependencies(${name} ${demo})
    endif()
  endforeach()
endforeach()
