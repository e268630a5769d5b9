# The test programs of a Windows build, run through CMAKE_CROSSCOMPILING_EMULATOR
# (Wine) when cross-built.  As on Linux each case runs in a process of its
# own, since the library keeps its state for the whole program; a Wine
# process starts in a fraction of a second once a wineserver is running
# (the test command keeps one for the suite).  Cases are listed when the
# tests run, not at build time, so building needs no Wine.  Every case is
# bounded, so a hung program fails its test instead of stalling the suite.
# The window tests share one X server and its pointer: they run in turn.

# Programs whose cases need what only Linux has: fork() with file-size
# limits for every case (test_faults; the same faults reach the Windows
# build through the demo runs of faults.cmake and the store and unit
# tests), demo programs driven by the demo runner (support/demo_runner.h:
# posix_spawn and Xlib) in test_demo_dialogues, test_demo_fonts,
# test_demo_voltage and test_demo_png_files (the demos' dialogues and
# windows under Wine are the demo runs of faults.cmake, and every pass of
# the four demos' windows on the X display, with their dialogues, is
# compared with Linux's by tools/compare_windows.sh), X servers of the test's own that
# it kills (test_window_private_server), and the PDF and SVG files read
# back by Ghostscript, pdftoppm and rsvg-convert, with file-size limits
# (test_vector_files, and the demos driven by the demo runner,
# test_demo_vector_files and test_demo_thinning; the records of both devices are
# test_vector_records, which runs on Windows), and the browser window's
# server against a neighbour (test_web_server: its programs are forked).
set(PLT_LINUX_ONLY_TESTS test_faults test_demo_dialogues test_demo_fonts test_demo_voltage
                         test_demo_png_files test_window_private_server test_vector_files
                         test_demo_vector_files test_long_polylines test_text_ink test_demo_thinning
                         test_web_server)

function(plt_windows_test name labels lock)
  if(lock)
    set(props LABELS "${labels}" ${lock} TIMEOUT 120)
  else()
    set(props LABELS "${labels}" TIMEOUT 60)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# tools/run_windows_tests.sh starts this first (see its source).  The
# Windows window as it shows on the X display Wine draws on, and the GDI
# objects it leaves (test_windows_screen), and file names through the wide
# calls (test_windows_files), are Windows' own.
if(WIN32)
  add_executable(plt_wine_desktop ${CMAKE_CURRENT_LIST_DIR}/wine_desktop.cpp)
  add_executable(test_windows_screen ${CMAKE_CURRENT_LIST_DIR}/test_windows_screen.cpp)
  target_link_libraries(test_windows_screen PRIVATE plt_test_support GTest::gtest_main)
  plt_warnings(test_windows_screen)
  plt_windows_test(test_windows_screen screen "RESOURCE_LOCK;xserver")
  add_executable(test_windows_files ${CMAKE_CURRENT_LIST_DIR}/test_windows_files.cpp)
  target_link_libraries(test_windows_files PRIVATE plt_test_support GTest::gtest_main)
  plt_warnings(test_windows_files)
  plt_windows_test(test_windows_files console "")
endif()

# The scene that tools/compare_windows.sh draws through both window layers;
# it calls the window layer itself, so it links plt_full (in a shared build
# libPlt.so hides those calls).
add_executable(plt_window_scene ${CMAKE_CURRENT_LIST_DIR}/window_scene.cpp)
target_link_libraries(plt_window_scene PRIVATE plt_full)
target_include_directories(plt_window_scene PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
