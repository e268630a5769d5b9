# test_demo_dialogues runs the demo_squares and demo_colormap programs: build
# them with it.
if(TARGET test_demo_dialogues AND TARGET demo_squares AND TARGET demo_colormap)
  add_dependencies(test_demo_dialogues demo_squares demo_colormap)
endif()
