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
