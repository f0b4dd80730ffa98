# The Debian package, built by `make package` from a build folder of its own
# (the `package` preset), where the C++ runtime stays the shared one that
# Debian ships.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rozbitek)
set(CPACK_PACKAGE_VENDOR "The Rozbitek authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "castaway on the moon, a small text game in Polish")
set(CPACK_PACKAGE_DESCRIPTION
    "Brumo has crashed on the moon and must survive and gather enough metal
to build a ship home, minding the oxygen. Each turn the game shows a
numbered menu, the player types a number and the game answers with its
texts, in Polish written in plain ASCII.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Rozbitek maintainers <maintainers@users.noreply.c-seed-64b40094.example>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
