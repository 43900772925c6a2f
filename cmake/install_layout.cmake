# Where `cmake --install` and the package put things (GNUInstallDirs):
# user programs in bindir, daemons in sbindir, the platform's libraries in a
# private directory under libdir and the modules in its hw/, where the loader
# looks for them (TARSEL_INSTALL_PRIVATE_LIBDIR and TARSEL_INSTALL_MODULEDIR,
# which the build tree mirrors). Every run path is relative to the binary
# itself, so that an installed tree works under any prefix and after it has
# been moved; it is the same in the build tree, so nothing is rewritten.

# The tool's name on PATH, with its manual page and completion:
# tarsel-service, since a distribution's init system already has a
# `service` (Debian's /usr/sbin/service, which root's PATH finds first);
# `service` only on a system that has no other (a device image). The build
# tree's program stays bin/service, as the tests run it; the install names it.
set(TARSEL_SERVICE_NAME tarsel-service CACHE STRING
  "The name the service tool is installed under: tarsel-service, or service on a system with no other")

# Builds programs with the run path that finds the private libraries from
# `destination`.
function(tarsel_run_path_from destination)
  file(RELATIVE_PATH to_libs /${destination} /${TARSEL_INSTALL_PRIVATE_LIBDIR})
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libs}"
    BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# Installs programs into `destination`, finding the private libraries from
# there.
function(tarsel_install_programs destination)
  tarsel_run_path_from(${destination} ${ARGN})
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${destination})
endfunction()

tarsel_install_programs(${CMAKE_INSTALL_BINDIR} powerctl)
tarsel_install_programs(${CMAKE_INSTALL_SBINDIR} servicemanager servicehost)
tarsel_run_path_from(${CMAKE_INSTALL_BINDIR} service)
install(PROGRAMS $<TARGET_FILE:service> DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME ${TARSEL_SERVICE_NAME})

# The libraries are installed with the development files (development_files.cmake).
set_target_properties(utils binder log hardware PROPERTIES INSTALL_RPATH "$ORIGIN"
  BUILD_WITH_INSTALL_RPATH ON)

set_target_properties(bristane PROPERTIES INSTALL_RPATH "$ORIGIN/.." BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS bristane LIBRARY DESTINATION ${TARSEL_INSTALL_MODULEDIR})

# The licence and the changelog, which the Debian package installs by its
# own means (TARSEL_INSTALL_DOCS OFF). The changelog is compressed at the
# highest level, with no name or time stamp in the gzip header, so that an
# install is the same every time.
option(TARSEL_INSTALL_DOCS "Install the licence and the changelog into the doc directory" ON)
set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/debian/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
  VERBATIM)
add_custom_target(doc_changelog ALL DEPENDS ${changelog_gz})
if(TARSEL_INSTALL_DOCS)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
