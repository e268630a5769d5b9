# test_screen_font_demo runs the demo_fonts program: build the program with it.
if(TARGET test_screen_font_demo AND TARGET demo_fonts)
  add_dependencies(test_screen_font_demo demo_fonts)
endif()
