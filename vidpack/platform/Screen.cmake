pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-randr)
target_link_libraries(vidpack PRIVATE PkgConfig::XCB)
