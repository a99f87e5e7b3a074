# What `cmake --install` puts under the prefix:
#   component "dev":  the libraries other games link (velgm::velgm, which brings velgm::platform), their
#                     public headers under include/velgm and the CMake package (find_package(velgm CONFIG))
#   component "game": curvekick, tracker-dev and velgm-json in bin/, the content in share/curvekick/content
# `cpack -G DEB` (in the build folder) makes a Debian package of the game component.
include(CMakePackageConfigHelpers)

set(CK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velgm)
get_property(ck_exported GLOBAL PROPERTY CK_EXPORTED_TARGETS)
install(TARGETS ${ck_exported} EXPORT velgmTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CK_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/ ${CMAKE_SOURCE_DIR}/gm/include/
        DESTINATION ${CK_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT velgmTargets NAMESPACE velgm:: DESTINATION ${CK_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/velgmConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/velgmConfig.cmake INSTALL_DESTINATION ${CK_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/velgmConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/velgmConfig.cmake ${CMAKE_BINARY_DIR}/velgmConfigVersion.cmake
        DESTINATION ${CK_PACKAGE_DIR} COMPONENT dev)

install(TARGETS curvekick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
if(CK_BUILD_TOOLS)
  install(TARGETS tracker-dev velgm-json RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/curvekick/content
        COMPONENT game PATTERN "README.md" EXCLUDE)

set(CPACK_PACKAGE_NAME curvekick)
set(CPACK_PACKAGE_VENDOR "Curve Kick developers")
set(CPACK_PACKAGE_CONTACT "Curve Kick developers <maintainers@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Curve Kick, a casual football game: curve the ball past the keeper")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl, SDL2 and libepoxy are opened at run time (platform/net, platform/sdl, platform/gl), so the
# shared-library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libcurl4 (>= 7.74), libsdl2-2.0-0 (>= 2.0.10), libepoxy0 (>= 1.5)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
