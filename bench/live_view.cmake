add_executable(live_view_bench ${CMAKE_CURRENT_LIST_DIR}/live_view_bench.cpp)
target_link_libraries(live_view_bench PRIVATE lumicor_liveview lumicor_camera lumicor_camera_driver
                      lumicor_imaging benchmark::benchmark)
