# Every command and example of README.md, run as a user would
# (tests/packaging/readme.py says how): one test a top-level section of the
# README that has code blocks, run by the build it belongs to: the sections
# under "Windows" by the Windows build (under Wine), those with Python
# examples by a shared build, the others by a static Linux build.  The
# README is read again when it changes, so new sections and blocks join.
# A sanitizer build's library needs the sanitizer runtimes in every
# program built against it: the README's commands are run on the normal
# builds.
find_package(Python3 COMPONENTS Interpreter)
if(PLT_SANITIZE OR NOT Python3_Interpreter_FOUND)
  return()
endif()
if(WIN32)
  set(plt_readme_kind windows)
elseif(BUILD_SHARED_LIBS)
  set(plt_readme_kind shared)
else()
  set(plt_readme_kind linux)
endif()
# How the README is read: which blocks are found and how each is run.
if(plt_readme_kind STREQUAL "linux")
  add_test(NAME Readme.BlocksFoundAndRunAsTheyAreMarked
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/test_readme_blocks.py)
  set_tests_properties(Readme.BlocksFoundAndRunAsTheyAreMarked PROPERTIES LABELS readme
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
set(plt_readme ${PROJECT_SOURCE_DIR}/README.md)
set(plt_readme_script ${CMAKE_CURRENT_LIST_DIR}/readme.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${plt_readme} ${plt_readme_script})
execute_process(COMMAND ${Python3_EXECUTABLE} ${plt_readme_script} list ${plt_readme} ${plt_readme_kind}
                OUTPUT_VARIABLE plt_readme_sections RESULT_VARIABLE plt_readme_failed)
if(plt_readme_failed)
  message(FATAL_ERROR "libPlt: tests/packaging/readme.py cannot read README.md")
endif()
string(REGEX REPLACE "\n$" "" plt_readme_sections "${plt_readme_sections}")
string(REPLACE "\n" ";" plt_readme_sections "${plt_readme_sections}")
foreach(section IN LISTS plt_readme_sections)
  string(REGEX REPLACE "[^A-Za-z0-9]+" "_" name "${section}")
  string(REGEX REPLACE "^_|_$" "" name "${name}")
  add_test(NAME Readme.${name}
           COMMAND ${Python3_EXECUTABLE} ${plt_readme_script} run ${plt_readme} "${section}"
                   ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/readme/${name})
  # Each section runs on an X server of its own.  The Windows build and the
  # shared one carry labels their test commands run.
  if(plt_readme_kind STREQUAL "shared")
    set(labels "readme;shared")
  else()
    set(labels readme)
  endif()
  set_tests_properties(Readme.${name} PROPERTIES LABELS "${labels}" TIMEOUT 600 SKIP_RETURN_CODE 77)
endforeach()
