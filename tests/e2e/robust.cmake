# Hostile pages: dead page processes, dialog loops, navigation storms.
velmora_e2e(e2e_page_faults 73 test_page_faults.cpp)
velmora_e2e(e2e_navigation_storm 73 test_navigation_storm.cpp)
# Memory after 200 successive hand-offs: a benchmark (bench/handoffs), not a test.
add_executable(bench_handoff_memory ${CMAKE_SOURCE_DIR}/bench/handoff_memory.cpp)
target_link_libraries(bench_handoff_memory PRIVATE velmora_e2e_harness velmora_channel_73)
