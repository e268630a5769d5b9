# The three-call graph examples run as a user runs them: each in a
# directory of its own must end well and leave a complete plot.ps that
# Ghostscript reads; the Fortran program, which computes the data in the
# same single precision, must write the very file the C++ program writes.
#
# This file is also the script the test runs:
#   cmake -DPROGRAMS=<p1;p2> -DWORK=<dir> -DGS=<gs or ""> -P tests/graph/graph.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  set(first "")
  foreach(program IN LISTS PROGRAMS)
    get_filename_component(name ${program} NAME)
    set(dir ${WORK}/${name})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${program} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE out TIMEOUT 60)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name} ended with ${rc}:\n${out}")
    endif()
    file(READ ${dir}/plot.ps ps)
    string(FIND "${ps}" "%%Trailer" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: plot.ps has no trailer")
    endif()
    if(GS)
      execute_process(COMMAND ${GS} -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox plot.ps WORKING_DIRECTORY ${dir}
                      RESULT_VARIABLE rc OUTPUT_VARIABLE box ERROR_VARIABLE box)
      if(NOT rc EQUAL 0 OR box MATCHES "Error" OR NOT box MATCHES "%%BoundingBox: [0-9]+ [0-9]+ [0-9]+ [0-9]+")
        message(FATAL_ERROR "${name}: Ghostscript does not read plot.ps:\n${box}")
      endif()
    endif()
    if(first)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${dir}/plot.ps RESULT_VARIABLE differ)
      if(differ)
        message(FATAL_ERROR "${name}: plot.ps differs from ${first}")
      endif()
    else()
      set(first ${dir}/plot.ps)
    endif()
    message(STATUS "${name}: plot.ps complete")
  endforeach()
  return()
endif()

# (The Windows build's examples run under Wine in its own suite.)
if(NOT PLT_WITH_BUILD_EXAMPLES OR WIN32)
  return()
endif()
find_program(PLT_GHOSTSCRIPT gs)
set(programs $<TARGET_FILE:example_quick_graph>)
if(PLT_WITH_FORTRAN)
  list(APPEND programs $<TARGET_FILE:example_quick_graph_f90>)
endif()
add_test(NAME GraphExamples
         COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${programs}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/graph_examples
                 -DGS=${PLT_GHOSTSCRIPT} -P ${CMAKE_CURRENT_SOURCE_DIR}/graph/graph.cmake)
set_tests_properties(GraphExamples PROPERTIES LABELS graph)
# The report figure: panels, named series, a legend, error bars, a log
# axis, labels beyond ASCII; the same plot.ps from C++ and Fortran.
set(programs $<TARGET_FILE:example_report>)
if(PLT_WITH_FORTRAN)
  list(APPEND programs $<TARGET_FILE:example_report_f90>)
endif()
add_test(NAME ReportFigure
         COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${programs}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/report_figure
                 -DGS=${PLT_GHOSTSCRIPT} -P ${CMAKE_CURRENT_SOURCE_DIR}/graph/graph.cmake)
set_tests_properties(ReportFigure PROPERTIES LABELS graph)
