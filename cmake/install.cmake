# Two layouts from one build folder, as two sets of install rules. The plain install
# (cmake --install) lays the game out as in any prefix: the program in bin, the shipped data
# files in share/vorna, where the program finds them from its own place (../share/vorna), and
# the manual page. The Debian package (debian/rules) installs the component "debian" alone,
# which no plain install includes: the layout Debian uses for games, the program in games and
# its data in share/games/vorna (where a program in games looks first).
file(GLOB vorna_data_files ${PROJECT_SOURCE_DIR}/data/VORNA.*)

# The rules of one layout: the program in PROGRAM_DIR, the data in DATA_DIR, the manual page in
# MAN_DIR, and in SHARE_DIR the layout's desktop entry (packaging/<component>), the
# AppStream metainfo and the icon in the hicolor theme as drawn at build time.
function(vorna_install_layout component)
    cmake_parse_arguments(PARSE_ARGV 1 layout "EXCLUDE_FROM_ALL"
        "PROGRAM_DIR;SHARE_DIR;DATA_DIR;MAN_DIR" "")
    set(rule COMPONENT ${component})
    if(layout_EXCLUDE_FROM_ALL)
        list(APPEND rule EXCLUDE_FROM_ALL)
    endif()
    install(TARGETS vorna RUNTIME DESTINATION ${layout_PROGRAM_DIR} ${rule})
    install(FILES ${vorna_data_files} DESTINATION ${layout_DATA_DIR} ${rule})
    install(FILES ${PROJECT_BINARY_DIR}/app/vorna.6 DESTINATION ${layout_MAN_DIR}/man6 ${rule})
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${component}/vorna.desktop
        DESTINATION ${layout_SHARE_DIR}/applications ${rule})
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${VORNA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${layout_SHARE_DIR}/metainfo ${rule})
    install(DIRECTORY ${PROJECT_BINARY_DIR}/packaging/hicolor
        DESTINATION ${layout_SHARE_DIR}/icons ${rule})
endfunction()

vorna_install_layout(prefix
    PROGRAM_DIR ${CMAKE_INSTALL_BINDIR}
    SHARE_DIR ${CMAKE_INSTALL_DATADIR}
    DATA_DIR ${CMAKE_INSTALL_DATADIR}/vorna
    MAN_DIR ${CMAKE_INSTALL_MANDIR})

vorna_install_layout(debian EXCLUDE_FROM_ALL
    PROGRAM_DIR games
    SHARE_DIR share
    DATA_DIR share/games/vorna
    MAN_DIR share/man)
