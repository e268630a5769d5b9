# The Python module, tested with python3's unittest (tests/python): plots
# from Python against the same calls from C++ (scene.cpp), results, arrays,
# bad arguments and the loading of the shared library.  A sanitizer build's
# library cannot be loaded into an interpreter that lacks the sanitizer
# runtime: the module is tested on the normal shared build.
if(NOT PLT_WITH_PYTHON OR PLT_SANITIZE)
  return()
endif()
# The numpy cases run only with an interpreter that has numpy: say so when
# the one CMake chose lacks it (-DPython3_EXECUTABLE= chooses another).
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy" RESULT_VARIABLE plt_no_numpy
                OUTPUT_QUIET ERROR_QUIET)
if(plt_no_numpy)
  message(STATUS "libPlt: ${Python3_EXECUTABLE} has no numpy: the Python tests skip their numpy cases")
endif()
add_executable(python_scene ${CMAKE_CURRENT_SOURCE_DIR}/python/scene.cpp)
target_link_libraries(python_scene PRIVATE Plt)
plt_warnings(python_scene)
set(env "PYTHONPATH=${PROJECT_SOURCE_DIR}/python:${CMAKE_CURRENT_SOURCE_DIR}/python"
        "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:Plt>" "PLT_LIBRARY=$<TARGET_FILE:Plt>"
        "PLT_SCENE=$<TARGET_FILE:python_scene>" "PLT_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "PYTHONDONTWRITEBYTECODE=1")
if(TARGET example_graph)
  list(APPEND env "PLT_GRAPH=$<TARGET_FILE:example_graph>" "PLT_QUICK_GRAPH=$<TARGET_FILE:example_quick_graph>"
                  "PLT_REPORT=$<TARGET_FILE:example_report>")
endif()
foreach(group SamePlotAsCpp Graphs ReportFigure Results Habits NoCopy BadArguments LibraryReports OneCallAtATime SeveralPlots NotebookCell InlinePage Documented PipInstall BuildAdvice Loading)
  add_test(NAME Python.${group} COMMAND ${Python3_EXECUTABLE} -m unittest -v test_libplt.${group}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(Python.${group} PROPERTIES LABELS "core;shared" ENVIRONMENT "${env}")
endforeach()
