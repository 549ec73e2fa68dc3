# The Debian package, made by the target "package" (or cpack in the build folder) as
# vorna_<version>_<arch>.deb: the install rules' component "debian" under /usr (the DEB
# generator's prefix). The preset "package" builds the game alone for it, hardened. One commit
# gives the same bytes wherever it is built: every time in the package is the source's
# (cmake/source_date.cmake), the program holds no folder of the build, and the compressed files
# carry no name or time stamp.
#
# The version is the project's alone (project() in CMakeLists.txt): --version, the manual page,
# the metainfo and the package follow it, and the package is refused until the changelog's
# latest entry is for it.
if(DEFINED CACHE{CPACK_PACKAGE_VERSION} AND NOT CPACK_PACKAGE_VERSION STREQUAL PROJECT_VERSION)
    message(WARNING "CPACK_PACKAGE_VERSION is not used: the version is the project's, "
        "${PROJECT_VERSION}, set by project() in ${PROJECT_SOURCE_DIR}/CMakeLists.txt")
endif()

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorna)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
# The staged program is stripped as Debian strips, by the script below.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_control.cmake)
set(CPACK_VORNA_STRIP ${CMAKE_STRIP})
set(CPACK_VORNA_SOURCE_DATE_EPOCH ${VORNA_SOURCE_DATE_EPOCH})
set(CPACK_VORNA_CHANGELOG_VERSION ${VORNA_CHANGELOG_VERSION})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VORNA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORNA_PACKAGE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "treasure-excavation game for the text screen")
# CPack puts the summary before the long description, as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION ${VORNA_DESCRIPTION})
# The libraries the program links, found by dpkg-shlibdeps, and SDL, which the program loads at
# run time: the menu entry's window and the tones need it. SDL_SetTextureScaleMode, the newest
# of SDL's functions that the program calls, came with SDL 2.0.12. Xlib, which the program
# reaches only where SDL's video has loaded it, comes with SDL.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.12)")

# Built-Using: the source packages of the fonts that the glyph table in the program is made
# from, as dpkg knows them here.
set(vorna_built_using)
find_program(VORNA_DPKG_QUERY dpkg-query)
get_property(vorna_glyph_font_files GLOBAL PROPERTY VORNA_GLYPH_FONT_FILES)
foreach(font ${vorna_glyph_font_files})
    if(NOT VORNA_DPKG_QUERY)
        break()
    endif()
    execute_process(COMMAND ${VORNA_DPKG_QUERY} --search ${font}
        OUTPUT_VARIABLE holder OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "[:,].*" "" holder "${holder}")
    if(holder)
        execute_process(COMMAND ${VORNA_DPKG_QUERY} --show
            "--showformat=\${source:Package} (= \${source:Version})" ${holder}
            OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        list(APPEND vorna_built_using ${source})
    endif()
endforeach()
list(REMOVE_DUPLICATES vorna_built_using)
list(SORT vorna_built_using)
list(JOIN vorna_built_using ", " CPACK_VORNA_BUILT_USING)

# The target package_source: the source tree as a tarball, without git's files or the build folders.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git(/|$)" "/build/" "/\\.cache/")

include(CPack)
