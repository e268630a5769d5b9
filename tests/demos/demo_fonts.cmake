# test_demo_fonts runs the demo_fonts program: build the program with it.
if(TARGET test_demo_fonts AND TARGET demo_fonts)
  add_dependencies(test_demo_fonts demo_fonts)
endif()
