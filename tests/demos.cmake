# test_screen_demos runs the demo_squares and demo_colormap programs: build
# them with it.
if(TARGET test_screen_demos AND TARGET demo_squares AND TARGET demo_colormap)
  add_dependencies(test_screen_demos demo_squares demo_colormap)
endif()
