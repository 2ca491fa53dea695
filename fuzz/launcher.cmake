# The portable card's launcher against any card: finding the runtime's footer and unpacking it.
# Built here from the launcher's own sources with the sanitizers, since the launcher itself never is.
if(TARGET tilvaro-launcher)
  tilvaro_add_fuzzer(runtime_unpack_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/runtime_unpack_fuzz.c
      ${PROJECT_SOURCE_DIR}/src/launcher/runtimefooter.c
      ${PROJECT_SOURCE_DIR}/src/launcher/runtimeunpack.c
      ${PROJECT_SOURCE_DIR}/src/launcher/runtimecache.c
      ${TILVARO_LAUNCHER_PARTS}
    LIBS ${TILVARO_ZSTD_STATIC}
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/runtime)
  target_compile_definitions(runtime_unpack_fuzz PRIVATE _GNU_SOURCE)
  target_include_directories(runtime_unpack_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src ${TILVARO_ZSTD_INCLUDE})
  set_target_properties(runtime_unpack_fuzz PROPERTIES C_STANDARD 11 AUTOMOC OFF AUTOUIC OFF)
endif()
