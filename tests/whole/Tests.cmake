# The processes of the whole road besides the test's own: the relay example and a camera that sends.
add_executable(whole_camera whole/camera/main.cpp)
target_link_libraries(whole_camera PRIVATE Vidpack::Vidpack)
target_sources(whole_window_tests PRIVATE display/ViewFixture.cpp)
add_dependencies(whole_window_tests whole_camera relay)
target_compile_definitions(whole_window_tests PRIVATE CAMERA_PROGRAM="$<TARGET_FILE:whole_camera>"
                                                      RELAY_PROGRAM="$<TARGET_FILE:relay>")
