# Only the header: the library itself is loaded at run time.
find_path(VIDPACK_JPEG_INCLUDE_DIR jpeglib.h REQUIRED)
target_include_directories(vidpack SYSTEM PRIVATE ${VIDPACK_JPEG_INCLUDE_DIR})

# Lets the compiler turn branches over doubles into vector selects. No result changes.
set_source_files_properties(
  imaging/WaveletTransform.cpp imaging/WaveletQuantiser.cpp
  PROPERTIES COMPILE_OPTIONS -fno-trapping-math)

set_property(GLOBAL APPEND PROPERTY VIDPACK_PRIVATE_HEADERS MZV_libJPEG.h Vectorized.h)
