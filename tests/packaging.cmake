# Out-of-tree consumers against a fresh install, and the reference kept
# in step with the public header.
# A sanitizer build's archive needs the sanitizer runtimes in every consumer's
# link, which an installed libPlt does not ask for: packaging is checked on
# the normal build.
# (A Windows build's consumers would be built by the cross tools: not here.)
if(NOT PLT_SANITIZE AND NOT WIN32)
  add_test(NAME Packaging.InstalledConsumersBuildAndRun
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/test_install.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(Packaging.InstalledConsumersBuildAndRun PROPERTIES LABELS core TIMEOUT 300)
endif()
add_test(NAME Packaging.ReferenceNamesEveryPublicCall
         COMMAND ${CMAKE_COMMAND} -DHEADER=${PROJECT_SOURCE_DIR}/libPlt/libPlt.h
                 -DREFERENCE=${PROJECT_SOURCE_DIR}/docs/reference.md
                 -P ${PROJECT_SOURCE_DIR}/tools/check_reference.cmake)
set_tests_properties(Packaging.ReferenceNamesEveryPublicCall PROPERTIES LABELS core)
