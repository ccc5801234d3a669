# Installing: the programs where Linux puts games, the data read-only in the games' data folder.
# The game looks for its data at ../share/games/driftlance2 from its own folder, so any prefix
# (and DESTDIR) works.
set(DL2_INSTALL_BINDIR games)
set(DL2_INSTALL_DATADIR share/games/driftlance2)

install(TARGETS driftlance2 exereg RUNTIME DESTINATION ${DL2_INSTALL_BINDIR})
# The movie codec module, where the game looks for it from its own folder.
install(TARGETS dl2movie LIBRARY DESTINATION lib/games/driftlance2)
install(CODE "
  set(DL2_BIN_DIR \"${DL2_BIN_DIR}\")
  set(DL2_DEFAULTS_DIR \"${DL2_DEFAULTS_DIR}\")
  set(DL2_DATA_DEST \"\${CMAKE_INSTALL_PREFIX}/${DL2_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallData.cmake)

# Desktop integration: the menu entry (the game is found on the PATH) and the icon theme's sizes.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/driftlance2.desktop DESTINATION share/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${DL2_BIN_DIR}/Icons/hicolor/${size}x${size}/apps/driftlance2.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
