# The ravelin command installed like a Linux tool: the program in bin/, its man page
# (made at build time from every command's help by help2man) in share/man/man1/, and a
# Debian package of both made by CPack with the libraries it needs as dependencies.
find_program(HELP2MAN help2man REQUIRED)
include(GNUInstallDirs)

# The global options from ravelin --help, a section of every command's usage and
# options from its own --help, and the texts of packaging/ravelin.h2m.
set(RAVELIN_MAN_PAGE ${CMAKE_BINARY_DIR}/ravelin.1)
set(RAVELIN_MAN_COMMANDS ${CMAKE_BINARY_DIR}/ravelin-commands.h2m)
add_custom_command(
  OUTPUT ${RAVELIN_MAN_PAGE}
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_commands.sh $<TARGET_FILE:ravelin>
          ${RAVELIN_MAN_COMMANDS}
  COMMAND ${HELP2MAN} --no-info --version-option=--version
          --name "copies recordings off the hard disk of an LG video recorder" --section 1
          --include ${RAVELIN_MAN_COMMANDS}
          --include ${CMAKE_CURRENT_SOURCE_DIR}/packaging/ravelin.h2m
          --output ${RAVELIN_MAN_PAGE} $<TARGET_FILE:ravelin>
  DEPENDS ravelin ${CMAKE_CURRENT_SOURCE_DIR}/packaging/ravelin.h2m
          ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_commands.sh
  COMMENT "Writing the man page from the commands' help")
add_custom_target(ravelin_man_page ALL DEPENDS ${RAVELIN_MAN_PAGE})

install(TARGETS ravelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${RAVELIN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ravelin developers <${RAVELIN_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copies recordings off the hard disk of an LG video recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the disk's raw sectors, lists and copies its recordings with their dates, and mounts it read-only (FUSE).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the program is linked with, found by dpkg-shlibdeps; fusermount3 to
# unmount.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fuse3")
include(CPack)
