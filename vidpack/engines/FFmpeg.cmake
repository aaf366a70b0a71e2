# FFmpeg is loaded at run time, but the layout of its structures comes from its headers:
# MZVFFmpegLayout.cpp is compiled once with the installed ones and once for each further set.
set(VIDPACK_FFMPEG_HEADERS "" CACHE STRING
    "Further FFmpeg versions to support: a list of folders that each hold libavformat/ and the rest")

pkg_check_modules(FFMPEG QUIET libavformat libavcodec libavutil libswscale libswresample)
set(layout_source ${CMAKE_CURRENT_LIST_DIR}/MZVFFmpegLayout.cpp)
target_include_directories(vidpack SYSTEM PRIVATE ${FFMPEG_INCLUDE_DIRS})

set(header_sets ${VIDPACK_FFMPEG_HEADERS})
if(EXISTS ${PROJECT_SOURCE_DIR}/build/ffmpeg4)  # see scripts/fetch-ffmpeg4
  list(APPEND header_sets ${PROJECT_SOURCE_DIR}/build/ffmpeg4/include)
endif()

foreach(headers IN LISTS header_sets)
  list(FIND header_sets ${headers} index)
  add_library(ffmpeg_layout_${index} OBJECT ${layout_source})
  target_include_directories(ffmpeg_layout_${index} PRIVATE ${PROJECT_SOURCE_DIR})
  target_include_directories(ffmpeg_layout_${index} SYSTEM PRIVATE ${headers})
  target_sources(vidpack PRIVATE $<TARGET_OBJECTS:ffmpeg_layout_${index}>)
endforeach()
