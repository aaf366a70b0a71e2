# Compiler and linker settings that every target of the project shares.

if(NOT CMAKE_BUILD_TYPE AND PROJECT_IS_TOP_LEVEL)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The wavelet codec compares doubles exactly, so both ends must compute them alike.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffp-contract=off)
# GCC 12 reports overlaps and overflows inside std::string and std::vector that cannot happen.
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread
                      -Wno-array-bounds -Wno-maybe-uninitialized)
endif()
if(VIDPACK_WERROR)
  add_compile_options(-Werror)
endif()

if(VIDPACK_SANITIZE)
  add_compile_options(-fsanitize=${VIDPACK_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g1 -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${VIDPACK_SANITIZE})
endif()

# Coverage for libFuzzer in every object; only the fuzz targets link its driver.
if(VIDPACK_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL Clang)
    message(FATAL_ERROR "The fuzz targets need clang: use the preset fuzz")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Only what is annotated is checked (platform/ThreadSafety.h). The other warnings of clang stay
# warnings here; the analysis runs in the front end, so nothing is optimised (build type Check).
if(VIDPACK_THREAD_SAFETY)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL Clang)
    message(FATAL_ERROR "The thread-safety analysis needs clang: use the preset threads")
  endif()
  add_compile_options(-Wthread-safety -Werror=thread-safety)
endif()
set(CMAKE_C_FLAGS_CHECK "-O0")
set(CMAKE_CXX_FLAGS_CHECK "-O0")

# Both are optional; they only shorten rebuilds. Relative paths let checkouts share one cache.
find_program(VIDPACK_CCACHE ccache)
if(VIDPACK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${VIDPACK_CCACHE})
endif()
find_program(VIDPACK_MOLD mold)
if(VIDPACK_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
