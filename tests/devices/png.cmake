# The PNG demo runs start the four demo programs: build them with the test.
if(TARGET test_demo_png_files)
  foreach(demo demo_voltage demo_fonts demo_squares demo_colormap)
    if(TARGET ${demo})
      add_dependencies(test_demo_png_files ${demo})
    endif()
  endforeach()
endif()
