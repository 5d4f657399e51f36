add_executable(record_bench ${CMAKE_CURRENT_LIST_DIR}/record_bench.cpp)
target_compile_definitions(record_bench PRIVATE LUMICOR_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
target_link_libraries(record_bench PRIVATE lumicor_record lumicor_pattern lumicor_liveview
                      lumicor_camera lumicor_camera_driver lumicor_imaging benchmark::benchmark)
