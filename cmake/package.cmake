# The Debian package, made by the target "package" (or cpack in the build folder) as
# vorna_<version>_<arch>.deb: the install rules' component "debian" under /usr (the DEB
# generator's prefix).
set(VORNA_PACKAGE_MAINTAINER "the vorna developers <vorna@example.org>" CACHE STRING
    "The Debian package's Maintainer field: name <address>")
set(VORNA_PACKAGE_HOMEPAGE "" CACHE STRING "The Debian package's Homepage field, if any")

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorna)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_folders.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VORNA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORNA_PACKAGE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "treasure-excavation game for the text screen")
# CPack puts the summary before the long description, as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Lead up to ten archaeological expeditions, one site after another. Under
each site lies a building, and in it a treasure; the half-scale plan of the
building shows where. Scroll over the buried field, uncover it with the
block, the trench and the probe, and find each treasure before the money
runs out.

The game plays on an 80 by 25 text screen, in a terminal or in a window of
its own, in 16 colours.]])
# The libraries the program links, found by dpkg-shlibdeps; SDL, which the program loads only
# when it is there (for the tones and the window, and without it the game plays in the terminal
# and rings the bell), as a recommendation; and Xlib, which the program reaches only where SDL's
# video has loaded it (to set its error handler).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libx11-6")

# The target package_source: the source tree as a tarball, without git's files or the build folders.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git(/|$)" "/build/" "/\\.cache/")

include(CPack)
