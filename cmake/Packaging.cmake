# The Debian package of the installed program: cpack -G DEB in the build
# folder (see the README). Its dependencies come from the libraries the
# programs link (dpkg-shlibdeps, from dpkg-dev), plus what Qt loads at run
# time.

set(CPACK_PACKAGE_NAME orvelmobile)
set(CPACK_PACKAGE_VENDOR "OrvelMobile developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal for the modem unit of a mobile satellite terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "OrvelMobile is the operator's desktop terminal for the modem unit of a mobile satellite terminal. "
  "It reaches the unit over a serial port or the LAN, detects the unit and its model, and runs the "
  "unit's screen session: display lines, menus, choice lists, soft keys, pop-ups and status "
  "indicators. It also manages the unit's device configuration and phone book, views and prints "
  "its printouts and upgrades its software, from the window or the command line.\n"
  "A simulated modem unit comes with it (OrvelMobile --demo).")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ORVEL_PACKAGE_PREFIX})
# The build is RelWithDebInfo; the package carries the programs without their
# debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "OrvelMobile developers <dev@orvelmobile.org>")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt opens the window through a platform plugin that no program links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

include(CPack)
