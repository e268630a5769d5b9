# The demos built against an installed libPlt from its public headers
# only (on the normal Linux build, as the other installed consumers).
if(NOT PLT_SANITIZE AND NOT WIN32)
  add_test(NAME Packaging.DemosBuildFromThePublicHeaders
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/test_demos_installed.sh ${PROJECT_SOURCE_DIR}
                   ${PROJECT_BINARY_DIR})
  set_tests_properties(Packaging.DemosBuildFromThePublicHeaders PROPERTIES LABELS core TIMEOUT 300)
endif()
