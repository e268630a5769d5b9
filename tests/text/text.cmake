# The text test that looks at Ghostscript's page: the readers' pages come
# back as PNG files (libpng).
if(TARGET test_text_beyond_ascii)
  find_package(PNG REQUIRED)
  target_sources(test_text_beyond_ascii PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/render_compare.cpp)
  target_link_libraries(test_text_beyond_ascii PRIVATE PNG::PNG)
endif()
