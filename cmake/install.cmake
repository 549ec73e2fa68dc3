# Installed layout: the program in bin, the shipped data files in share/vorna, where the
# program finds them from its own place (../share/vorna), and the manual page.
set(VORNA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vorna)

install(TARGETS vorna RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB vorna_data_files ${PROJECT_SOURCE_DIR}/data/VORNA.*)
install(FILES ${vorna_data_files} DESTINATION ${VORNA_DATA_DIR})
install(FILES ${PROJECT_BINARY_DIR}/app/vorna.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The desktop entry, and the icon in the hicolor theme as drawn at build time (packaging/).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vorna.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_BINARY_DIR}/packaging/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
