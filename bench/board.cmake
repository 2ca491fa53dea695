# Board drawing timings: one frame of the slide animation on a full-screen picture.
add_executable(board_bench ${CMAKE_CURRENT_LIST_DIR}/board_bench.cpp)
target_link_libraries(board_bench PRIVATE tilvaro_qt_board benchmark::benchmark)
