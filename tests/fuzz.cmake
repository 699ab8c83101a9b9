# Fuzzing: the libFuzzer targets of fuzz/ are built by clang in a build folder
# of their own (the client's build stays on g++). Each CTest run replays the
# kept inputs of fuzz/corpus/<target> (seeds and every input that once broke a
# rule) and then fuzzes for a fixed number of runs from a fixed seed.
option(VELMORA_BUILD_FUZZ "Build the fuzz targets with clang and run them as tests" ON)
if(NOT VELMORA_BUILD_FUZZ)
  return()
endif()
set(VELMORA_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)

# The channel data checker is Python: mutated data files from a fixed seed.
add_test(NAME fuzz.channel_table
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_channel_table.py --runs 3000 --seed 1
          ${CMAKE_SOURCE_DIR}/channels/channels.tsv ${CMAKE_SOURCE_DIR}/fuzz/corpus/channel_table
          ${VELMORA_FUZZ_DIR}/artifacts)
set_tests_properties(fuzz.channel_table PROPERTIES LABELS fuzz TIMEOUT 300)

find_program(VELMORA_CLANGXX NAMES clang++ clang++-14)
if(NOT VELMORA_CLANGXX)
  message(FATAL_ERROR "the fuzz tests need clang and libFuzzer (Debian: clang libclang-rt-14-dev); "
                      "install them (scripts/setup) or configure with -DVELMORA_BUILD_FUZZ=OFF")
endif()

include(ExternalProject)
ExternalProject_Add(velmora_fuzz
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
  BINARY_DIR ${VELMORA_FUZZ_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VELMORA_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
             -DCMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

set(VELMORA_FUZZ_RUNS 20000 CACHE STRING "Fuzzing runs per target in the test run")
foreach(name launcher_rules game_rules bridge_message form_encoding link_name)
  # New inputs go to the build folder; the kept ones are only read.
  file(MAKE_DIRECTORY ${VELMORA_FUZZ_DIR}/corpus/${name} ${VELMORA_FUZZ_DIR}/artifacts)
  add_test(NAME fuzz.${name}
    COMMAND ${VELMORA_FUZZ_DIR}/fuzz_${name} -runs=${VELMORA_FUZZ_RUNS} -seed=1 -max_len=4096
            -artifact_prefix=${VELMORA_FUZZ_DIR}/artifacts/${name}-
            ${VELMORA_FUZZ_DIR}/corpus/${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
