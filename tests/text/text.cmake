# The text test that looks at Ghostscript's page: the readers' pages come
# back as PNG files (libpng).
if(TARGET test_text_ink)
  find_package(PNG REQUIRED)
  target_sources(test_text_ink PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/render_compare.cpp)
  target_link_libraries(test_text_ink PRIVATE PNG::PNG)
endif()

# The glyph tables are generated from tools/fonts/: a glyph changed in a
# source without rerunning the generator fails here.
if(Python3_Interpreter_FOUND)
  add_test(NAME Text.GlyphTablesMatchTheirSources
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/fonts/make_glyphs.py --check)
  set_tests_properties(Text.GlyphTablesMatchTheirSources PROPERTIES LABELS text)
endif()
