# Installation of the view library as a package: the libraries (the stand-ins of the platform
# with them, since the library links them), the public headers under include/jxdravik_lang_view/
# with their folders (the internal/ folder of a layer holds its machinery and is not installed),
# the exported targets under the namespace jxdravik_lang_view::, a package config and version
# file for find_package, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(VIEW_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/jxdravik_lang_view)

install(TARGETS ${VIEW_LIBRARIES} EXPORT jxdravik_lang_view_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/metamodel
    ${PROJECT_SOURCE_DIR}/collections
    ${PROJECT_SOURCE_DIR}/elements
    ${PROJECT_SOURCE_DIR}/scripting
    ${PROJECT_SOURCE_DIR}/platform
  DESTINATION ${VIEW_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.def"
  PATTERN internal EXCLUDE)

install(EXPORT jxdravik_lang_view_targets NAMESPACE jxdravik_lang_view::
  FILE jxdravik_lang_viewTargets.cmake DESTINATION ${VIEW_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/jxdravik_lang_viewConfig.cmake.in
  ${PROJECT_BINARY_DIR}/jxdravik_lang_viewConfig.cmake INSTALL_DESTINATION ${VIEW_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/jxdravik_lang_viewConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/jxdravik_lang_viewConfig.cmake
              ${PROJECT_BINARY_DIR}/jxdravik_lang_viewConfigVersion.cmake
  DESTINATION ${VIEW_CMAKE_INSTALL_DIR})

# The pkg-config file finds the prefix from its own place, so the package can be installed with
# `cmake --install --prefix` anywhere, or moved after.
file(RELATIVE_PATH VIEW_PKGCONFIG_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VIEW_PKGCONFIG_TO_PREFIX "${VIEW_PKGCONFIG_TO_PREFIX}")
# Linked in the reverse order of VIEW_LIBRARIES: the library first, the foundation last.
set(VIEW_PKGCONFIG_LIBS ${VIEW_LIBRARIES})
list(REVERSE VIEW_PKGCONFIG_LIBS)
list(TRANSFORM VIEW_PKGCONFIG_LIBS PREPEND -l)
list(JOIN VIEW_PKGCONFIG_LIBS " " VIEW_PKGCONFIG_LIBS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/jxdravik_lang_view.pc.in ${PROJECT_BINARY_DIR}/jxdravik_lang_view.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/jxdravik_lang_view.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
