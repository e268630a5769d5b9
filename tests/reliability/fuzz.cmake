# The bounded fuzz run: the libFuzzer target is built with clang by
# fuzz/build.sh (the rest of the build stays with the usual compiler) and
# run for about a minute over the seed corpus.  Without clang++ and its
# libFuzzer the test is skipped with a message.  The target carries
# AddressSanitizer and UndefinedBehaviorSanitizer itself, so the sanitizer
# build trees do not run it again.
set(PLT_FUZZ_DIR ${PROJECT_BINARY_DIR}/fuzz)
find_program(PLT_CLANGXX clang++)
# The fuzz target is a Linux program: a Windows build leaves it to the Linux one.
if(NOT PLT_SANITIZE AND NOT WIN32)
  if(PLT_CLANGXX)
    file(GLOB PLT_FUZZ_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/libPlt/*/*.cpp ${PROJECT_SOURCE_DIR}/libPlt/*/*/*.cpp
         ${PROJECT_SOURCE_DIR}/libPlt/*/*.h ${PROJECT_SOURCE_DIR}/libPlt/*.h ${PROJECT_SOURCE_DIR}/fuzz/*.cpp ${PROJECT_SOURCE_DIR}/fuzz/*.h
         ${PROJECT_SOURCE_DIR}/tests/support/inflate_stream.*)
    # A clang without libFuzzer builds nothing and the build goes on; the
    # test below then finds no target and says so.
    add_custom_command(OUTPUT ${PLT_FUZZ_DIR}/plt_fuzz.stamp
                       COMMAND ${PROJECT_SOURCE_DIR}/fuzz/build.sh --if-available ${PLT_FUZZ_DIR}
                       COMMAND ${CMAKE_COMMAND} -E touch ${PLT_FUZZ_DIR}/plt_fuzz.stamp
                       DEPENDS ${PLT_FUZZ_INPUTS} ${PROJECT_SOURCE_DIR}/fuzz/build.sh
                       COMMENT "Building the fuzz target with clang" VERBATIM)
    add_custom_target(plt_fuzz ALL DEPENDS ${PLT_FUZZ_DIR}/plt_fuzz.stamp)
    add_test(NAME fuzz_seed_corpus
             COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run_bounded.sh ${PLT_FUZZ_DIR}/plt_fuzz ${PLT_FUZZ_DIR}/run 55)
    # The browser layer's request handling, from its own seeds.
    add_test(NAME fuzz_web_requests
             COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run_bounded.sh ${PLT_FUZZ_DIR}/web_fuzz ${PLT_FUZZ_DIR}/web_run 30
                     ${PROJECT_SOURCE_DIR}/fuzz/web_corpus)
  else()
    foreach(name fuzz_seed_corpus fuzz_web_requests)
      add_test(NAME ${name} COMMAND sh -c "echo 'clang++ not found: the fuzz run is skipped'; exit 77")
    endforeach()
  endif()
  set_tests_properties(fuzz_seed_corpus fuzz_web_requests PROPERTIES LABELS fuzz SKIP_RETURN_CODE 77 TIMEOUT 200)
endif()

# Every fuzz input behaves as it does alone, whatever ran before it in the
# process, so that a finding reproduces from its file: the inputs run one
# after another and each alone must leave the same files and console.
# (A Linux test, run by the shell.)
if(NOT WIN32)
  add_executable(plt_replay ${PROJECT_SOURCE_DIR}/fuzz/plt_replay.cpp ${PROJECT_SOURCE_DIR}/fuzz/plt_calls.cpp)
  target_include_directories(plt_replay PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/libPlt)
  target_link_libraries(plt_replay PRIVATE plt_full)
  add_test(NAME Fuzz.EveryInputBehavesAsAlone
           COMMAND ${PROJECT_SOURCE_DIR}/fuzz/check_alone.sh $<TARGET_FILE:plt_replay>
                   ${PROJECT_BINARY_DIR}/scratch/fuzz_alone)
  set_tests_properties(Fuzz.EveryInputBehavesAsAlone PROPERTIES LABELS core ENVIRONMENT DISPLAY= TIMEOUT 200)
endif()
