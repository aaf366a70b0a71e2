include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Vidpack)

install(TARGETS vidpack EXPORT VidpackTargets)
# A folder lists the headers that only its sources include in the global property
# VIDPACK_PRIVATE_HEADERS; a host never sees them.
get_property(private_headers GLOBAL PROPERTY VIDPACK_PRIVATE_HEADERS)
set(private_patterns)
foreach(header IN LISTS private_headers)
  list(APPEND private_patterns PATTERN ${header} EXCLUDE)
endforeach()
install(DIRECTORY vidpack TYPE INCLUDE FILES_MATCHING PATTERN "*.h" ${private_patterns})
install(EXPORT VidpackTargets NAMESPACE Vidpack:: DESTINATION ${package_dir})

write_basic_package_version_file(VidpackConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/VidpackConfig.cmake ${PROJECT_BINARY_DIR}/VidpackConfigVersion.cmake
        DESTINATION ${package_dir})

# The prefix is found from the file's own place, so that the installed tree can be moved.
file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/vidpack.pc.in vidpack.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vidpack.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
