# Board model timings: scrambling and laying out a full-screen picture.
add_executable(puzzle_bench ${CMAKE_CURRENT_LIST_DIR}/puzzle_bench.cpp)
target_link_libraries(puzzle_bench PRIVATE tilvaro_puzzle benchmark::benchmark)
