# Build-time partner configuration: the channel number lives in one tiny object
# library and the channel table in another, so a variant for another channel is
# one more link of the same core library.

# velmora_channel_number(<target> <number>)
function(velmora_channel_number target number)
  if(TARGET ${target})
    return()
  endif()
  add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/app/BuildChannel.cpp)
  target_compile_definitions(${target} PRIVATE VELMORA_CHANNEL=${number})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# velmora_channel_table(<target> <tsv file>)
# The data file is checked and turned into C++ at build time; a malformed file
# fails the build with the file, line and problem.
function(velmora_channel_table target tsv)
  get_filename_component(tsv "${tsv}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/channels/gen_channel_table.py" "${tsv}" "${out}"
    DEPENDS "${tsv}" "${CMAKE_SOURCE_DIR}/channels/gen_channel_table.py"
    COMMENT "Checking and compiling channel table ${tsv}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# velmora_client(<target> CHANNEL <n> TABLE <table target> [OUTPUT_NAME <name>])
function(velmora_client target)
  cmake_parse_arguments(ARG "" "CHANNEL;TABLE;OUTPUT_NAME" "" ${ARGN})
  velmora_channel_number(velmora_channel_${ARG_CHANNEL} ${ARG_CHANNEL})
  add_executable(${target} ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(${target} PRIVATE velmora_app velmora_channel_${ARG_CHANNEL} ${ARG_TABLE})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
endfunction()
