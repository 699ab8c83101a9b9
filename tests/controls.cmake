# gui tests of the skinned controls and the cache cleaner dialog.
include(GoogleTest)

set(velmora_controls_gui_main ${CMAKE_CURRENT_LIST_DIR}/gui/gui_main.cpp)

add_executable(velmora_test_controls
  ${CMAKE_CURRENT_LIST_DIR}/gui/test_controls.cpp
  ${velmora_controls_gui_main})
target_link_libraries(velmora_test_controls PRIVATE
  velmora_controls Qt6::Widgets Qt6::Test GTest::gtest)
gtest_discover_tests(velmora_test_controls
  DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS gui)

# The dialog's library comes with the cachecleaner directory.
if(TARGET velmora_cachecleaner)
  add_executable(velmora_test_cleancache
    ${CMAKE_CURRENT_LIST_DIR}/gui/test_cleancache.cpp
    ${velmora_controls_gui_main})
  target_link_libraries(velmora_test_cleancache PRIVATE
    velmora_cachecleaner Qt6::Widgets Qt6::Test GTest::gtest)
  gtest_discover_tests(velmora_test_cleancache
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS gui)
endif()
