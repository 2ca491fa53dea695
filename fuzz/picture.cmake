# The picture readers against any file: the JPEG decoder and the BMP reader.
tilvaro_add_fuzzer(jpeg_decode_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_decode_fuzz.cpp
  LIBS tilvaro_picture
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/jpeg)
tilvaro_add_fuzzer(bmp_read_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bmp_read_fuzz.cpp
  LIBS tilvaro_picture
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/bmp)
set_target_properties(jpeg_decode_fuzz bmp_read_fuzz PROPERTIES AUTOMOC OFF AUTOUIC OFF)
# The readers' own checks live in the library; give libFuzzer their coverage too. The sanitizer
# runtime supplies the coverage hooks to every other program that links the library.
if(TILVARO_SANITIZE)
  set_property(TARGET tilvaro_picture tilvaro_sound APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
