# Where `cmake --install` and the package put things (GNUInstallDirs):
# user programs in bindir, daemons in sbindir, the platform's libraries in a
# private directory under libdir and the modules in its hw/, where the loader
# looks for them. Every run path is relative to the binary itself, so that an
# installed tree works under any prefix and after it has been moved.
include(GNUInstallDirs)
set(TARSEL_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tarsel)
set(TARSEL_INSTALL_MODULEDIR ${TARSEL_INSTALL_PRIVATE_LIBDIR}/hw)

# Installs programs into `destination`, finding the private libraries from
# there.
function(tarsel_install_programs destination)
  file(RELATIVE_PATH to_libs /${destination} /${TARSEL_INSTALL_PRIVATE_LIBDIR})
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libs}")
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${destination})
endfunction()

tarsel_install_programs(${CMAKE_INSTALL_BINDIR} service powerctl)
tarsel_install_programs(${CMAKE_INSTALL_SBINDIR} servicemanager servicehost)

set_target_properties(utils binder log hardware PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS utils binder log hardware LIBRARY DESTINATION ${TARSEL_INSTALL_PRIVATE_LIBDIR})

set_target_properties(bristane PROPERTIES INSTALL_RPATH "$ORIGIN/..")
install(TARGETS bristane LIBRARY DESTINATION ${TARSEL_INSTALL_MODULEDIR})
