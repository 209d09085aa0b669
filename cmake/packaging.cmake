# The Debian package: `cpack` in the build folder (or scripts/package.sh) writes
# packages/zavrek_<version>_amd64.deb holding the program, the standalone server and
# their data. Depends is worked out by dpkg-shlibdeps from the linked libraries; what
# is loaded at run time instead of linked is named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zavrek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zavrek")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Internet TV, radio and video streams in a skinned player")
set(CPACK_PACKAGE_DESCRIPTION
    "Zavrek Media Center plays internet TV, radio and video streams picked from the pages of\n"
    "a content server, inside a frameless, skinned window with colour themes. Without a\n"
    "configured content server it runs on its embedded reference server with sample\n"
    "channels. The package also holds the standalone reference server, zavrek-server.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zavrek developers <dev@zavrek.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZAVREK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web engine's helper process is a separate program, not a linked library; so
# is ffmpeg, which converts what the engine cannot decode (run, never linked: the
# program stays free of x264's GPL).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, ffmpeg")
# Media controls read the program over D-Bus; a Wayland session runs it on XWayland;
# bubblewrap locks the ffmpeg helpers in (without it they run as they are, and the
# log says so).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, xwayland, bubblewrap")
include(CPack)
