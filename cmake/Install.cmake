include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Vidpack)

install(TARGETS vidpack EXPORT VidpackTargets)
# A folder's internal/ holds the headers that only its own sources include.
install(DIRECTORY vidpack TYPE INCLUDE FILES_MATCHING PATTERN "*.h" PATTERN "internal" EXCLUDE)
install(EXPORT VidpackTargets NAMESPACE Vidpack:: DESTINATION ${package_dir})

write_basic_package_version_file(VidpackConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/VidpackConfig.cmake ${PROJECT_BINARY_DIR}/VidpackConfigVersion.cmake
        DESTINATION ${package_dir})

# The prefix is found from the file's own place, so that the installed tree can be moved.
file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/vidpack.pc.in vidpack.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vidpack.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documentation, and the examples as sources that build alone against this package.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
