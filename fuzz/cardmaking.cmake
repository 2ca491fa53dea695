# The card writer's road for a photo against any file: kind, orientation, the player's decoders at a
# fraction or the readers of the kinds it converts (PNG, GIF, WebP, TIFF, HEIC), turning, scaling
# either way and writing back.
tilvaro_add_fuzzer(card_picture_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/card_picture_fuzz.cpp
  LIBS tilvaro_cardmaking
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/photo)
set_target_properties(card_picture_fuzz PROPERTIES AUTOMOC OFF AUTOUIC OFF)
if(TILVARO_SANITIZE)
  set_property(TARGET tilvaro_cardmaking APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
