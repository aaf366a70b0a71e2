find_package(JPEG REQUIRED)
target_link_libraries(CameraBench PRIVATE JPEG::JPEG)
