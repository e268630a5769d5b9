# The PNG demo runs start the four demo programs: build them with the test.
if(TARGET test_screen_png_demos)
  foreach(demo demo_voltage demo_fonts demo_squares demo_colormap)
    if(TARGET ${demo})
      add_dependencies(test_screen_png_demos ${demo})
    endif()
  endforeach()
endif()
