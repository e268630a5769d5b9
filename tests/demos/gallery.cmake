# The gallery (docs/gallery.md) keeps building: tools/make_gallery.sh draws
# every picture of it again, into a scratch directory, and checks that the
# page shows each picture and the code in the tree.  The demos open their
# window: the test takes the X server in turn with the window tests.  A
# build without PNG output (the Windows build has none) skips it.
if(NOT TARGET gallery_legacy_plot)
  return()
endif()
if(WIN32)
  add_test(NAME Gallery COMMAND ${CMAKE_COMMAND} -E echo "Gallery: no PNG output in this build")
  set_tests_properties(Gallery PROPERTIES LABELS gallery SKIP_REGULAR_EXPRESSION "no PNG output in this build")
  return()
endif()
add_test(NAME Gallery COMMAND bash ${PROJECT_SOURCE_DIR}/tools/make_gallery.sh ${PROJECT_BINARY_DIR}
                              ${CMAKE_CURRENT_BINARY_DIR}/gallery)
set_tests_properties(Gallery PROPERTIES LABELS gallery RESOURCE_LOCK xserver SKIP_RETURN_CODE 77 TIMEOUT 300)
