# Where `cmake --install` and the package put things (GNUInstallDirs):
# user programs in bindir, daemons in sbindir, the platform's libraries in a
# private directory under libdir and the modules in its hw/, where the loader
# looks for them (TARSEL_INSTALL_PRIVATE_LIBDIR and TARSEL_INSTALL_MODULEDIR,
# which the build tree mirrors). Every run path is relative to the binary
# itself, so that an installed tree works under any prefix and after it has
# been moved; it is the same in the build tree, so nothing is rewritten.

# Installs programs into `destination`, finding the private libraries from
# there.
function(tarsel_install_programs destination)
  file(RELATIVE_PATH to_libs /${destination} /${TARSEL_INSTALL_PRIVATE_LIBDIR})
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libs}"
    BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${destination})
endfunction()

tarsel_install_programs(${CMAKE_INSTALL_BINDIR} service powerctl)
tarsel_install_programs(${CMAKE_INSTALL_SBINDIR} servicemanager servicehost)

set_target_properties(utils binder log hardware PROPERTIES INSTALL_RPATH "$ORIGIN"
  BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS utils binder log hardware LIBRARY DESTINATION ${TARSEL_INSTALL_PRIVATE_LIBDIR})

set_target_properties(bristane PROPERTIES INSTALL_RPATH "$ORIGIN/.." BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS bristane LIBRARY DESTINATION ${TARSEL_INSTALL_MODULEDIR})
