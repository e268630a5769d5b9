# The PDF and SVG tests: the readers' pages come back as PNG files (libpng);
# the records' test inflates the PDF's content itself (zlib).
if(TARGET test_vector_files OR TARGET test_demo_vector_files)
  find_package(PNG REQUIRED)
endif()
foreach(name test_vector_files test_demo_vector_files)
  if(TARGET ${name})
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/render_compare.cpp)
    target_link_libraries(${name} PRIVATE PNG::PNG)
  endif()
endforeach()
# By name, as the library links it: a static Windows link then takes libz.a.
if(TARGET test_vector_records)
  target_link_libraries(test_vector_records PRIVATE z)
endif()
# The thinning test inflates the PDF's content itself, as the records' test does.
if(TARGET test_thinning)
  target_link_libraries(test_thinning PRIVATE z)
endif()
