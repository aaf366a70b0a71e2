# The processes of the whole road besides the test's own: the relay example and a camera that sends.
add_executable(whole_camera whole/camera/main.cpp support/main/SanitizerOptions.cpp)
target_link_libraries(whole_camera PRIVATE Vidpack::Vidpack)
target_link_options(whole_camera PRIVATE -rdynamic)  # the sanitizers look their options up by name
target_sources(whole_window_tests PRIVATE display/ViewFixture.cpp)
add_dependencies(whole_window_tests whole_camera relay)
target_compile_definitions(whole_window_tests PRIVATE CAMERA_PROGRAM="$<TARGET_FILE:whole_camera>"
                                                      RELAY_PROGRAM="$<TARGET_FILE:relay>")

# A host of its own, which starts and stops the library itself.
add_executable(whole_host_tests whole/host/main.cpp support/main/SanitizerOptions.cpp)
target_link_libraries(whole_host_tests PRIVATE test_support)
target_link_options(whole_host_tests PRIVATE -rdynamic)
target_compile_options(whole_host_tests PRIVATE -O0)
gtest_discover_tests(whole_host_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300)
