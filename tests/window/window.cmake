# The window tests drive the plot window with synthetic input: XTest on
# Linux; on Windows xdotool, whose X input Wine delivers as Win32 messages.
if(WIN32)
  set(PLT_XTST_LIBRARY "")
else()
  find_library(PLT_XTST_LIBRARY Xtst REQUIRED)
endif()
foreach(src ${TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  plt_test_folder(${src} folder)
  if(folder IN_LIST PLT_SCREEN_TEST_FOLDERS)
    target_link_libraries(${name} PRIVATE ${PLT_XTST_LIBRARY})
  endif()
endforeach()

# The lost-server tests run a Fortran program too, when Fortran is built.
if(TARGET test_window_private_server AND TARGET fortran_x_loss)
  add_dependencies(test_window_private_server fortran_x_loss)
  target_compile_definitions(test_window_private_server
                             PRIVATE PLT_FORTRAN_X_LOSS="$<TARGET_FILE:fortran_x_loss>")
endif()

# The plot window in a browser: tests/window/browser/browser_test.js drives
# headless Chromium (puppeteer-core from the folder's package-lock.json,
# which the test command installs) against web_probe and the demos, each
# run with KESTREL_WEB=0.  Status 77 (skipped) when node, Chromium or the
# driver is missing.  It compares with X11 runs of the same demos, on the
# test command's X server, so it is a screen test.
#
# The Windows build runs the same script with --windows: web_probe.exe and
# demo_voltage.exe under Wine serve the page to the Linux Chromium, held
# against the Linux build in PLT_LINUX_BUILD when one is given.
set(PLT_LINUX_BUILD "" CACHE PATH "A Linux build of this tree, the reference of the Windows browser test")
if(PLT_WITH_WEB)
  add_executable(web_probe ${CMAKE_CURRENT_SOURCE_DIR}/window/browser/web_probe.cpp)
  target_link_libraries(web_probe PRIVATE plt_full)
  plt_warnings(web_probe)
  find_program(PLT_NODE node)
endif()
if(PLT_WITH_WEB AND WIN32 AND PLT_NODE)
  set(linux_build "")
  if(PLT_LINUX_BUILD)
    set(linux_build --build ${PLT_LINUX_BUILD})
  endif()
  add_test(NAME web_browser_wine
           COMMAND ${PLT_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/window/browser/browser_test.js
                   --windows ${PROJECT_BINARY_DIR} ${linux_build})
  set_tests_properties(web_browser_wine PROPERTIES LABELS "screen;web" SKIP_RETURN_CODE 77 TIMEOUT 300
                                                   RESOURCE_LOCK xserver)
endif()
if(PLT_WITH_WEB AND NOT WIN32)
  if(PLT_NODE)
    add_test(NAME web_browser
             COMMAND ${PLT_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/window/browser/browser_test.js
                     --build ${PROJECT_BINARY_DIR})
    set_tests_properties(web_browser PROPERTIES LABELS "screen;web" SKIP_RETURN_CODE 77 TIMEOUT 600
                                                RESOURCE_LOCK xserver)
  endif()
endif()
