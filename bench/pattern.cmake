# ReadPpm2RGBA on a 512 x 1024 file against one fread of the same file.
add_executable(ppm_reader_bench ${CMAKE_CURRENT_LIST_DIR}/ppm_reader_bench.cpp)
target_link_libraries(ppm_reader_bench PRIVATE lumicor_pattern benchmark::benchmark)
