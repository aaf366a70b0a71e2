# The pan and tilt tests steer the camera tests' fake camera.
target_sources(display_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/camera/FakeCamera.cpp)
