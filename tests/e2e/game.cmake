# The game window with the real engine, one program per channel variant.
velmora_e2e(e2e_game73 73 test_game_channel73.cpp)
# Once with a Chinese system, as the game's players have it.
set_property(TEST e2e.e2e_game73 APPEND PROPERTY ENVIRONMENT "LANGUAGE=zh_CN")
velmora_e2e(e2e_channel1 1 test_channel1.cpp)
velmora_e2e(e2e_channel6 6 test_channel6.cpp)
