# Tests of the game window: its widget-free rules (unit) and the window itself (gui).
include(GoogleTest)

add_executable(velmora_test_game_rules ${CMAKE_CURRENT_LIST_DIR}/unit/test_game_rules.cpp)
target_link_libraries(velmora_test_game_rules PRIVATE velmora_game_rules GTest::gtest GTest::gtest_main)
gtest_discover_tests(velmora_test_game_rules
  DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS unit)

add_executable(velmora_test_game_window
  ${CMAKE_CURRENT_LIST_DIR}/gui/test_game_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui/gui_main.cpp)
target_link_libraries(velmora_test_game_window PRIVATE
  velmora_game Qt6::Widgets Qt6::WebEngineWidgets Qt6::Test GTest::gtest)
gtest_discover_tests(velmora_test_game_window
  DISCOVERY_MODE PRE_TEST
  TEST_FILTER "-GameWindowFrame.*"
  PROPERTIES LABELS gui ENVIRONMENT "${VELMORA_TEST_ENV}")
# The window's own move and resize run where the window system leaves them to
# it: a display of their own without a window manager.
add_test(NAME gui.game_window_frame_without_window_manager
  COMMAND xvfb-run -a -s "-screen 0 1600x1000x24"
    $<TARGET_FILE:velmora_test_game_window> --gtest_filter=GameWindowFrame.*)
set_tests_properties(gui.game_window_frame_without_window_manager PROPERTIES
  LABELS gui TIMEOUT 300 ENVIRONMENT "${VELMORA_TEST_ENV}")
