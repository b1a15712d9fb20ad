# Shared set-up of the fuzz projects (each a project of its own, configured by
# scripts/fuzz): C++20, the compiler cache, and with clang libFuzzer plus the
# address and undefined-behaviour sanitizers; with another compiler the
# targets link a main that replays the files or folders given.
#   FUZZ_COMPILE, FUZZER_LINK, DEBUG_INFO  options for the instrumented code
#   REPLAY_MAIN                            source to add to each target
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(FUZZ_COMPILE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  set(FUZZER_LINK -fsanitize=fuzzer)
  set(REPLAY_MAIN "")
  set(DEBUG_INFO -gline-tables-only)  # enough for the sanitizers' stack traces
else()
  set(FUZZ_COMPILE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  set(FUZZER_LINK "")
  set(DEBUG_INFO -g)
  set(REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../platform/imaging/fuzz/replaymain.cpp)
endif()
