# Installed layout: the game binary and the launcher that prepares the player's game folder in
# libexec, the shipped data files in share/vorna, a `vorna` command in bin and the manual page.
set(VORNA_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/vorna)
set(VORNA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vorna)

install(TARGETS vorna RUNTIME DESTINATION ${VORNA_LIBEXEC_DIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/vorna-launch DESTINATION ${VORNA_LIBEXEC_DIR})
file(GLOB vorna_data_files ${PROJECT_SOURCE_DIR}/data/VORNA.*)
install(FILES ${vorna_data_files} DESTINATION ${VORNA_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/vorna.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

file(RELATIVE_PATH VORNA_BIN_TO_LIBEXEC /${CMAKE_INSTALL_BINDIR} /${VORNA_LIBEXEC_DIR})
file(RELATIVE_PATH VORNA_BIN_TO_DATA /${CMAKE_INSTALL_BINDIR} /${VORNA_DATA_DIR})
configure_file(${PROJECT_SOURCE_DIR}/scripts/vorna.in ${PROJECT_BINARY_DIR}/vorna-command @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/vorna-command DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME vorna)

# The desktop entry, and the icon in the hicolor theme as drawn at build time (packaging/).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vorna.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_BINARY_DIR}/packaging/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
