find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_SWSCALE REQUIRED IMPORTED_TARGET libswscale)
target_link_libraries(ImagingBench PRIVATE JPEG::JPEG PkgConfig::BENCH_SWSCALE)
