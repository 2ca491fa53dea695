# The card reader against any file: trailer, picture and tune, with the texts decoded.
tilvaro_add_fuzzer(card_reader_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/card_reader_fuzz.cpp
  LIBS tilvaro_card
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/card)
set_target_properties(card_reader_fuzz PROPERTIES AUTOMOC OFF AUTOUIC OFF)
