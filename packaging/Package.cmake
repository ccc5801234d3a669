# A Debian package of the installed game: cpack -G DEB in the build folder (make deb).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME driftlance2)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Driftlance 2 developers")
set(CPACK_PACKAGE_CONTACT "Driftlance 2 developers <driftlance2@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D space shooter")
# The synopsis is the summary above; this is the long description, one line per line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Arcade and survival games against waves of rocks, mines and UFOs, deathmatch\nagainst a computer pilot, a demo match, two players on one keyboard and network\nmatches, drawn by its own small 3D engine.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Library dependencies as dpkg-shlibdeps finds them; OpenGL drivers as Debian's games recommend.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
