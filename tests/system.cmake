# Platform services: Linux unit tests here; the Windows half runs under Wine
# from tests/win32.
if(NOT WIN32)
  add_executable(test_system_linux ${CMAKE_CURRENT_LIST_DIR}/unit/test_system_linux.cpp)
  target_link_libraries(test_system_linux PRIVATE velmora_system GTest::gtest_main)
  set_target_properties(test_system_linux PROPERTIES AUTOMOC OFF)
  include(GoogleTest)
  gtest_discover_tests(test_system_linux
    TEST_PREFIX "system."
    PROPERTIES LABELS unit
    DISCOVERY_TIMEOUT 60)
endif()
