# The capture on the table of virtual rigs, as ratios to each rig's best,
# and the CPU a recording in virtual time costs against copying its frames.
add_executable(rig_table_bench ${CMAKE_CURRENT_LIST_DIR}/rig_table_bench.cpp)
target_compile_definitions(rig_table_bench PRIVATE LUMICOR_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
target_link_libraries(rig_table_bench PRIVATE lumicor_rig_table lumicor_record lumicor_pattern
                      lumicor_camera fake_iidc lumicor_imaging benchmark::benchmark)
