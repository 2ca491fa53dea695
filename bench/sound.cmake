# Tune player timings: the background start, the window thread's share, rendering; and the memory added.
add_executable(sound_bench ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp)
target_link_libraries(sound_bench PRIVATE tilvaro_sound benchmark::benchmark)
