# What a player cross-built as a project of its own (the Windows player, the browser card) shares
# with the main build: the product's settings, the build settings header, and the game's own
# folders (card, puzzle, game) built from their own lists with the options they expect. The project
# sets TILVARO_SOURCE_DIR before it includes this, and adds its own options to tilvaro_options.
include(${TILVARO_SOURCE_DIR}/cmake/ProductSettings.cmake)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE MinSizeRel)
endif()

# The shared build settings header, filled as the main build fills it.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _version "${TILVARO_VERSION}")
set(TILVARO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(TILVARO_VERSION_MINOR ${CMAKE_MATCH_2})
set(PROJECT_VERSION ${TILVARO_VERSION})
set(TILVARO_PLAYER_FOLDER_FROM_BINDIR ".")
configure_file(${TILVARO_SOURCE_DIR}/cmake/buildsettings.h.in ${PROJECT_BINARY_DIR}/generated/buildsettings.h @ONLY)

add_library(tilvaro_options INTERFACE)
target_include_directories(tilvaro_options INTERFACE ${TILVARO_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
target_compile_options(tilvaro_options INTERFACE -Wall -Wextra -Wpedantic)
foreach(dir card puzzle game)
  add_subdirectory(${TILVARO_SOURCE_DIR}/src/${dir} ${dir})
endforeach()
