# The PDF and SVG tests read the pages their readers draw as PNG files.
find_package(PNG REQUIRED)
foreach(name test_vector_files test_screen_vector_demos)
  if(TARGET ${name})
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/render_compare.cpp)
    target_link_libraries(${name} PRIVATE PNG::PNG)
  endif()
endforeach()
