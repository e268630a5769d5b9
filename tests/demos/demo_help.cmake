# Each demo answers --help (and -h) with its usage on standard output and
# ends with status 0, before it opens a window or asks anything: the test
# runs it with no display and no input.
#
# This file is also the script the test runs:
#   cmake -DPROGRAMS=<p1;p2;...> -P tests/demos/demo_help.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  unset(ENV{DISPLAY})
  foreach(program IN LISTS PROGRAMS)
    get_filename_component(name ${program} NAME_WE)
    foreach(flag --help -h)
      execute_process(COMMAND ${program} ${flag} INPUT_FILE /dev/null RESULT_VARIABLE rc
                      OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${name} ${flag} ended with ${rc}:\n${out}${err}")
      endif()
      if(NOT out MATCHES "^Usage: ${name} \\[--help\\]\n\n")
        message(FATAL_ERROR "${name} ${flag} does not begin with its usage:\n${out}")
      endif()
      # The dialogue never started: the usage's last line (on the
      # environment) is the last, and no window layer wrote a message.
      if(NOT out MATCHES "into those files too\\.\n$" OR NOT err STREQUAL "")
        message(FATAL_ERROR "${name} ${flag} went on past its usage:\n${out}${err}")
      endif()
    endforeach()
    message(STATUS "${name}: usage")
  endforeach()
  return()
endif()

# (A Linux test: the Windows build's demos run under Wine in its own suite.)
if(WIN32)
  return()
endif()
set(programs "")
foreach(demo demo_voltage demo_squares demo_colormap demo_fonts)
  if(TARGET ${demo})
    list(APPEND programs $<TARGET_FILE:${demo}>)
  endif()
endforeach()
add_test(NAME Demos.AnswerHelpWithTheirUsage
         COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${programs}" -P ${CMAKE_CURRENT_SOURCE_DIR}/demos/demo_help.cmake)
set_tests_properties(Demos.AnswerHelpWithTheirUsage PROPERTIES LABELS demos)
