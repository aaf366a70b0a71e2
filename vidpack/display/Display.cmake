find_package(OpenGL REQUIRED)
target_link_libraries(vidpack PRIVATE OpenGL::GL)
