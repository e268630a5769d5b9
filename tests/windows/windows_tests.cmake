# The test programs of a Windows build, run through CMAKE_CROSSCOMPILING_EMULATOR
# (Wine) when cross-built.  As on Linux each case runs in a process of its
# own, since the library keeps its state for the whole program; a Wine
# process starts in a fraction of a second once a wineserver is running
# (the test command keeps one for the suite).  Cases are listed when the
# tests run, not at build time, so building needs no Wine.  Every case is
# bounded, so a hung program fails its test instead of stalling the suite.
# The window tests share one X server and its pointer: they run in turn.

# Programs whose cases need what only Linux has: fork() with file-size
# limits for every case (test_faults).  The same faults reach the Windows
# build through the demo runs of faults.cmake and the store and unit tests.
set(PLT_LINUX_ONLY_TESTS test_faults)

function(plt_windows_test name)
  if(name MATCHES "^test_screen")
    set(props LABELS screen RESOURCE_LOCK xserver TIMEOUT 120)
  else()
    set(props LABELS core TIMEOUT 60)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
