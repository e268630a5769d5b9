# Cross-building libPlt for 64-bit Windows with Debian's mingw-w64
# compilers (packages g++-mingw-w64-x86-64 and gfortran-mingw-w64-x86-64):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-win -j 6
#
# The -posix compilers are the ones whose run-time has std::thread,
# std::mutex and std::condition_variable (the plain names are the win32
# thread model, which lacks them).  Programs are linked statically, so an
# .exe needs none of the compilers' DLLs beside it.  Tests run under Wine
# through the emulator; set PLT_WINE to use another one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_Fortran_COMPILER ${PLT_MINGW_TRIPLE}-gfortran-posix)
set(CMAKE_RC_COMPILER ${PLT_MINGW_TRIPLE}-windres)

# AGG, libpng and the Boost headers for PNG output and the plot window in a
# browser: tools/mingw_deps.sh builds them into this prefix.  Without it the
# build has neither.
if(DEFINED ENV{PLT_MINGW_DEPS})
  set(PLT_MINGW_DEPS $ENV{PLT_MINGW_DEPS})
else()
  set(PLT_MINGW_DEPS $ENV{HOME}/.cache/libplt/mingw-deps)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${PLT_MINGW_TRIPLE})
if(EXISTS ${PLT_MINGW_DEPS}/stamp)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PLT_MINGW_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(DEFINED ENV{PLT_WINE})
  set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{PLT_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# libpng's zlib too: the archive, not zlib1.dll's import library.
set(ZLIB_USE_STATIC_LIBS ON)
