# GStreamer is loaded at run time; only its headers are needed to build.
pkg_check_modules(GSTREAMER REQUIRED gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
target_include_directories(vidpack SYSTEM PRIVATE ${GSTREAMER_INCLUDE_DIRS})
