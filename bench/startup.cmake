# Whole-program start-up floors: a bare Qt window and a bare libjpeg decode (bench/run-startup.py).
add_executable(startup_bare_window ${CMAKE_CURRENT_LIST_DIR}/startup/bare_window.cpp)
target_link_libraries(startup_bare_window PRIVATE tilvaro_options Qt6::Widgets)
add_executable(startup_bare_decode ${CMAKE_CURRENT_LIST_DIR}/startup/bare_decode.cpp)
target_link_libraries(startup_bare_decode PRIVATE tilvaro_options JPEG::JPEG)
