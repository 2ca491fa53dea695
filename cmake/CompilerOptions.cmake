# Options shared by every target of the project: warnings everywhere, sanitizers when asked.
add_library(tilvaro_options INTERFACE)
target_compile_options(tilvaro_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(tilvaro_options INTERFACE QT_NO_KEYWORDS)

if(TILVARO_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tilvaro_options INTERFACE ${_san})
  target_link_options(tilvaro_options INTERFACE ${_san})
endif()

# Fuzz targets add -fsanitize=fuzzer on top of the sanitizers.
add_library(tilvaro_fuzz_options INTERFACE)
target_compile_options(tilvaro_fuzz_options INTERFACE -fsanitize=fuzzer)
target_link_options(tilvaro_fuzz_options INTERFACE -fsanitize=fuzzer)
