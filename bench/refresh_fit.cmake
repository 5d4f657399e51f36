# The CPU one fit of the display's refreshes costs, against a camera period.
add_executable(refresh_fit_bench ${CMAKE_CURRENT_LIST_DIR}/refresh_fit_bench.cpp)
target_link_libraries(refresh_fit_bench PRIVATE lumicor_rig_sim lumicor_record benchmark::benchmark)
