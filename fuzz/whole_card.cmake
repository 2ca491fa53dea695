# A whole card against any file: trailer and payloads, the picture decoded and laid out, the tune checked.
tilvaro_add_fuzzer(whole_card_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/whole_card_fuzz.cpp
  LIBS tilvaro_card tilvaro_game tilvaro_picture tilvaro_sound tilvaro_puzzle
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/whole_card)
set_target_properties(whole_card_fuzz PROPERTIES AUTOMOC OFF AUTOUIC OFF)
