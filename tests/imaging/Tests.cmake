add_library(ijl_stand_in MODULE imaging/standin/IJL.cpp)
target_include_directories(ijl_stand_in PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(imaging_tests ijl_stand_in)
target_compile_definitions(imaging_tests PRIVATE IJL_STAND_IN="$<TARGET_FILE:ijl_stand_in>")
