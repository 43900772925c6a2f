# The development files, for a service or a module built against the
# installed platform: the public headers (include/tarsel/), a CMake package
# (find_package(Tarsel): Tarsel::binder, Tarsel::utils, Tarsel::log,
# Tarsel::hardware and the module interface alone, Tarsel::hardware_headers)
# and a pkg-config file for each library (tarsel-binder and the others).
#
# The libraries stay private to the platform, in TARSEL_INSTALL_PRIVATE_LIBDIR
# with no versioned SONAME: what links them finds them there through a run
# path that both the CMake package and the pkg-config files add, and is
# rebuilt for each release of the platform, whose interfaces are not yet
# kept from one minor version to the next.
include(CMakePackageConfigHelpers)
set(TARSEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tarsel)
set(TARSEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarsel)
set(TARSEL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The version is debian/changelog's, without a Debian revision.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tarsel \\(([0-9]+\\.[0-9]+\\.[0-9]+)[-)]")
  message(FATAL_ERROR "debian/changelog: no version in '${changelog_top}'")
endif()
set(TARSEL_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)

install(TARGETS utils binder log hardware hardware_headers EXPORT TarselTargets
  LIBRARY DESTINATION ${TARSEL_INSTALL_PRIVATE_LIBDIR}
  FILE_SET HEADERS DESTINATION ${TARSEL_INSTALL_INCLUDEDIR})
install(EXPORT TarselTargets NAMESPACE Tarsel:: DESTINATION ${TARSEL_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/development/TarselConfig.cmake.in
  ${CMAKE_BINARY_DIR}/development/TarselConfig.cmake
  INSTALL_DESTINATION ${TARSEL_INSTALL_CMAKEDIR}
  PATH_VARS TARSEL_INSTALL_PRIVATE_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/development/TarselConfigVersion.cmake
  VERSION ${TARSEL_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/development/TarselConfig.cmake
  ${CMAKE_BINARY_DIR}/development/TarselConfigVersion.cmake
  DESTINATION ${TARSEL_INSTALL_CMAKEDIR})

# One pkg-config file per library, with the configured prefix
# (CMAKE_INSTALL_PREFIX), as pkg-config has it; a staged tree is read with
# --define-variable=prefix=STAGE/PREFIX.
function(tarsel_pkgconfig library requires description)
  set(output ${CMAKE_BINARY_DIR}/development/tarsel-${library}.pc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/development/tarsel.pc.in ${output} @ONLY)
  install(FILES ${output} DESTINATION ${TARSEL_INSTALL_PKGCONFIGDIR})
endfunction()
tarsel_pkgconfig(utils "" "reference counting, text values and text output")
tarsel_pkgconfig(binder "tarsel-utils" "Binder IPC: binders, parcels, serving and the service manager")
tarsel_pkgconfig(log "" "the platform log")
tarsel_pkgconfig(hardware "" "hardware modules and their loader")
