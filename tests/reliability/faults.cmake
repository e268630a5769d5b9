# Fault injection and replays of fuzz inputs, and runs of the demo programs
# with console input that ends at each prompt or makes no sense there.
#
# This file is also the script that makes one demo run:
#   cmake -DDEMO=<program> -DWORK=<dir> -DINPUT=<answers, | for each line end>
#         [-DPAGES=<pages the PostScript file must hold, or none>]
#         [-DEXPECT=<texts the console must show, |-separated>]
#         [-DDISKLIMIT=<largest file in 512-byte blocks: a full disk>]
#         [-DEMULATOR=<what runs the program: Wine for a Windows build>] -P tests/reliability/faults.cmake
# The program must end by itself with status 0 and leave, when a PostScript
# file is expected, a closed plot.ps with every page begun also ended.
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  string(REPLACE "|" "\n" answers "${INPUT}")
  file(WRITE "${WORK}/input.txt" "${answers}")
  set(run ${EMULATOR} "${DEMO}")
  if(DISKLIMIT)
    # The disk fills at the limit: writes fail (the signal the limit raises
    # is ignored, and stays ignored across exec) instead of ending the program.
    # (Lines, not semicolons, separate the shell's commands: a semicolon
    # would split the argument as a CMake list.)
    set(run sh -c "trap '' XFSZ\nulimit -f ${DISKLIMIT}\nexec \"$@\"" sh ${run})
  endif()
  execute_process(COMMAND ${run} WORKING_DIRECTORY "${WORK}" INPUT_FILE "${WORK}/input.txt"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  message("${out}${err}")
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${DEMO} ended with ${rc}")
  endif()
  if(DEFINED EXPECT AND NOT EXPECT STREQUAL "")
    string(REPLACE "|" ";" texts "${EXPECT}")
    foreach(text IN LISTS texts)
      string(FIND "${out}" "${text}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "console lacks \"${text}\"")
      endif()
    endforeach()
  endif()
  if(PAGES STREQUAL "none")
    file(GLOB ps "${WORK}/*.ps")
    if(ps)
      message(FATAL_ERROR "no PostScript expected, found ${ps}")
    endif()
  elseif(NOT PAGES STREQUAL "")
    if(NOT EXISTS "${WORK}/plot.ps")
      message(FATAL_ERROR "plot.ps missing")
    endif()
    # Records end with CR LF on Windows.
    file(STRINGS "${WORK}/plot.ps" begun REGEX "^%%Page: ")
    file(STRINGS "${WORK}/plot.ps" ended REGEX "^stroke showpage grestore\r?$")
    list(LENGTH begun nbegun)
    list(LENGTH ended nended)
    if(NOT nbegun EQUAL PAGES OR NOT nended EQUAL PAGES)
      message(FATAL_ERROR "plot.ps: ${nbegun} pages begun, ${nended} ended, ${PAGES} expected")
    endif()
    # The trailer closes the file and counts its pages, in I4.
    string(LENGTH "${PAGES}" digits)
    math(EXPR pad "4 - ${digits}")
    string(REPEAT " " ${pad} blanks)
    file(READ "${WORK}/plot.ps" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(LENGTH "${text}" size)
    set(tail "%%Trailer\n%%Pages: ${blanks}${PAGES}\n")
    string(LENGTH "${tail}" tsize)
    if(size LESS tsize)
      message(FATAL_ERROR "plot.ps has no trailer")
    endif()
    math(EXPR from "${size} - ${tsize}")
    string(SUBSTRING "${text}" ${from} ${tsize} last)
    if(NOT last STREQUAL tail)
      message(FATAL_ERROR "plot.ps does not end with the trailer of ${PAGES} pages: [${last}]")
    endif()
  endif()
  return()
endif()

if(TARGET test_faults_regress)
  target_sources(test_faults_regress PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/plt_calls.cpp
                                             ${PROJECT_SOURCE_DIR}/fuzz/ps_check.cpp)
  target_include_directories(test_faults_regress PRIVATE ${PROJECT_SOURCE_DIR}/fuzz
                                                         ${PROJECT_SOURCE_DIR}/libPlt)
endif()
# Programs that judge PostScript files with the fuzzer's checker.
foreach(checked test_faults test_ps_file)
  if(TARGET ${checked})
    target_include_directories(${checked} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/libPlt)
    target_sources(${checked} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ps_check.cpp)
  endif()
endforeach()

# ---- Demo runs ------------------------------------------------------------------------
# Each case: program, answers, pages of plot.ps (or none), console texts, and
# whether the run opens the plot window (then it takes the X server).
set(PLT_FAULT_RUNS ${PROJECT_BINARY_DIR}/scratch/demo_faults)
function(plt_demo_fault name demo input pages expect screen)
  if(NOT TARGET ${demo})
    return()
  endif()
  set(limit "")
  if(ARGC GREATER 6)
    set(limit -DDISKLIMIT=${ARGV6})
  endif()
  add_test(NAME Faults.${name}
           COMMAND ${CMAKE_COMMAND} -DDEMO=$<TARGET_FILE:${demo}> -DWORK=${PLT_FAULT_RUNS}/${name}
                   -DINPUT=${input} -DPAGES=${pages} -DEXPECT=${expect} ${limit}
                   "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -P ${PROJECT_SOURCE_DIR}/tests/reliability/faults.cmake)
  if(screen)
    set_tests_properties(Faults.${name} PROPERTIES LABELS screen RESOURCE_LOCK xserver TIMEOUT 200)
  else()
    # Runs that end before the window opens must not need an X server.
    set_tests_properties(Faults.${name} PROPERTIES LABELS core ENVIRONMENT DISPLAY= TIMEOUT 100)
  endif()
endfunction()

# demo_fonts: three questions (PostScript kind, file, colours), a file name
# for an external unit, then a prompt after each of four pages.  End of
# input or an answer that is not an integer ends the program, closing the
# plot: the pages drawn so far stay in the file, with its trailer.
set(Q1 "Enter -1 for no PS, 0 for B&W PS, 1 for color PS")
set(Q3 "Enter # colors (0 or 1 gives no colors)")
set(HIT "Hit return to proceed...")
plt_demo_fault(fonts_end_at_kind demo_fonts "" none "${Q1}" OFF)
plt_demo_fault(fonts_end_at_file demo_fonts "0|" none "Enter -1 for separate PSfiles" OFF)
plt_demo_fault(fonts_end_at_name demo_fonts "0|2|" none "Enter file name for PSFILE" OFF)
plt_demo_fault(fonts_end_at_colours demo_fonts "0|0|" none "${Q3}" OFF)
plt_demo_fault(fonts_letters_at_kind demo_fonts "abc|0|0||" none "${Q1}" OFF)
plt_demo_fault(fonts_letters_at_colours demo_fonts "0|0|x1||" none "${Q3}" OFF)
# Answers are read from their first four characters: 99999999999 is 9999,
# a line of 300 zeros and a 1 is 0.
plt_demo_fault(fonts_huge_kind demo_fonts "99999999999|0|2|" 1 "${HIT}" ON)
plt_demo_fault(fonts_overlong_file demo_fonts "0|000000000000000000000000000000000000000000000001|2|" 1 "${HIT}" ON)
plt_demo_fault(fonts_huge_colours demo_fonts "0|0|9999|" 1 "COLORSPECTRUMTRP: Too many colors specified.|${HIT}" ON)
plt_demo_fault(fonts_end_at_page1 demo_fonts "0|0|2|" 1 "${HIT}" ON)
plt_demo_fault(fonts_end_at_page2 demo_fonts "0|0|2||" 2 "${HIT}" ON)
plt_demo_fault(fonts_end_at_page4 demo_fonts "0|0|2||||" 4 "${HIT}" ON)
# A disk that fills up under the PostScript file (16 blocks, 8 KiB): the
# write error is reported and the program runs to its end (once-only
# reporting and the intact start of the file: tests/test_faults.cpp).
plt_demo_fault(fonts_full_disk demo_fonts "0|0|2||||" "" "*** Write error on file plot.ps|${HIT}" ON 16)

# demo_voltage: three colour passes, a prompt after each; the answer's text
# does not matter.
set(CYCLE "<cr> to cycle colors")
plt_demo_fault(voltage_end_at_pass1 demo_voltage "" 1 "${CYCLE}" ON)
plt_demo_fault(voltage_end_at_pass2 demo_voltage "abc|" 2 "${CYCLE}" ON)
plt_demo_fault(voltage_end_at_pass3 demo_voltage "99999999999999999999|x|" 3 "${CYCLE}" ON)

# demo_squares: double buffering, colours, then a prompt after each run.
set(DB "Double buffer? (Y/n)")
plt_demo_fault(squares_end_at_buffer demo_squares "" none "${DB}" OFF)
plt_demo_fault(squares_end_at_colours demo_squares "n|" none "Enter # colors" OFF)
plt_demo_fault(squares_letters_at_colours demo_squares "|zz|" none "Enter # colors" OFF)
plt_demo_fault(squares_huge_colours demo_squares "|9999|" none "Hit return to end test, R to recycle" ON)
plt_demo_fault(squares_end_after_run demo_squares "|3|R|" none "Hit return to end test, R to recycle" ON)

# demo_colormap: the saturation question before any window.
set(SAT "Enter % saturation (0..300) :")
plt_demo_fault(colormap_end_at_saturation demo_colormap "" none "${SAT}" OFF)
plt_demo_fault(colormap_letters demo_colormap "abc|" none "the saturation must be a whole number" OFF)
plt_demo_fault(colormap_huge demo_colormap "99999999999999999999|" none "${SAT}" OFF)
plt_demo_fault(colormap_overlong demo_colormap "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000|" none "${SAT}" OFF)

# The long polylines' saved files are read back by the PDF, SVG and PNG readers.
if(TARGET test_long_polylines)
  find_package(PNG REQUIRED)
  target_sources(test_long_polylines PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/render_compare.cpp)
  target_link_libraries(test_long_polylines PRIVATE PNG::PNG)
endif()
