# Out-of-tree consumers against a fresh install, the exports of a shared
# libPlt, the generated interfaces and the reference kept in step with the
# public header.
# A sanitizer build's library needs the sanitizer runtimes in every
# consumer's link, which an installed libPlt does not ask for: packaging is
# checked on the normal builds.
# (A Windows build's consumers would be built by the cross tools: not here.)
if(NOT PLT_SANITIZE AND NOT WIN32)
  # The install test installs this tree, then builds libPlt of the other
  # kind (static or shared) from the same sources and installs that too:
  # the examples are built against each.
  add_test(NAME Packaging.InstalledConsumersBuildAndRun
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/test_install.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(Packaging.InstalledConsumersBuildAndRun PROPERTIES LABELS "core;shared" TIMEOUT 600)
endif()

# libPlt.so exports the public calls, the Fortran entry points and the
# records, and nothing else.
find_package(Python3 COMPONENTS Interpreter)
if(BUILD_SHARED_LIBS AND Python3_Interpreter_FOUND)
  add_test(NAME Packaging.SharedLibraryExportsThePublicInterfaceOnly
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_exports.py $<TARGET_FILE:Plt>)
  set_tests_properties(Packaging.SharedLibraryExportsThePublicInterfaceOnly PROPERTIES LABELS "core;shared")
endif()

# The entry points, the Fortran module and the Python table are generated
# from libPlt.h: a call added to the header without rerunning the generator
# fails here.
if(Python3_Interpreter_FOUND)
  add_test(NAME Packaging.GeneratedInterfacesMatchTheHeader
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_fortran_api.py --check)
  set_tests_properties(Packaging.GeneratedInterfacesMatchTheHeader PROPERTIES LABELS core)
endif()

add_test(NAME Packaging.ReferenceNamesEveryPublicCall
         COMMAND ${CMAKE_COMMAND} -DHEADER=${PROJECT_SOURCE_DIR}/libPlt/include/libPlt.h
                 -DREFERENCE=${PROJECT_SOURCE_DIR}/docs/reference.md
                 -P ${PROJECT_SOURCE_DIR}/tools/check_reference.cmake)
set_tests_properties(Packaging.ReferenceNamesEveryPublicCall PROPERTIES LABELS core)
