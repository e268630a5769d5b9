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
# The records' and the thinning tests read a PDF's drawing, inflated
# (support/pdf_content.cpp, through support/inflate_stream.cpp, which the
# fuzz target's PDF checker shares); zlib by name, as the library links it: a static
# Windows link then takes libz.a.
foreach(name test_vector_records test_thinning)
  if(TARGET ${name})
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/pdf_content.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/support/inflate_stream.cpp)
    target_link_libraries(${name} PRIVATE z)
  endif()
endforeach()
