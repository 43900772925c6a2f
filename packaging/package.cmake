# One Debian package, tarsel, holding everything the install rules put in.
# Its version is the changelog's latest entry; its dependencies come from
# the binaries through dpkg-shlibdeps, for the architecture they were built
# for.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog latest_entry LIMIT_COUNT 1)
if(NOT latest_entry MATCHES "^tarsel \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line names no tarsel version")
endif()
set(CPACK_PACKAGE_VERSION ${CMAKE_MATCH_1})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian wants the changelog compressed at the highest level, with no name
# or time stamp in the gzip header, so that the package builds the same
# every time.
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(packaging_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian name of the architecture the compiler builds for.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE target_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(TARSEL_DPKG_ARCHITECTURE dpkg-architecture)
if(TARSEL_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${TARSEL_DPKG_ARCHITECTURE} -t ${target_triplet} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE TARSEL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${TARSEL_DPKG_ARCHITECTURE} -qDEB_BUILD_ARCH
    OUTPUT_VARIABLE TARSEL_BUILD_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarsel)
set(CPACK_PACKAGE_VENDOR "Tarsel Developers")
set(CPACK_PACKAGE_CONTACT "Tarsel Developers <developers@tarsel.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Binder service tool and power module, with a stand-in platform")
# The extended description; cpack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The service tool lists the services a Binder service manager knows, checks
whether one is registered, and sends one hand-built transaction to a
service. The power module (power.default.so) tunes the CPU-frequency
governor and turns power hints into boost pulses.

Both run on a small stand-in platform shipped in the same package: the
libutils, libbinder, liblog and libhardware libraries in a private
directory, the servicemanager and servicehost daemons, and powerctl, which
loads the power module and calls it by hand.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARSEL_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARSEL_DEB_ARCH})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_TARSEL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_manual_pages.cmake)
# dpkg-shlibdeps looks up the libraries of the architecture it is told is
# the host's: for a cross build, in the target's own Debian packages.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/cpack_project_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack_project_config.cmake)
include(CPack)
