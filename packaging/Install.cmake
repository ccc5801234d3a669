# Installing: the programs where Linux puts games, the data read-only in the games' data folder.
# The game looks for its data at ../share/games/driftlance2 from its own folder, so any prefix
# (and DESTDIR) works.
set(DL2_INSTALL_BINDIR games)
set(DL2_INSTALL_DATADIR share/games/driftlance2)

install(TARGETS driftlance2 exereg RUNTIME DESTINATION ${DL2_INSTALL_BINDIR})
install(CODE "
  set(DL2_BIN_DIR \"${DL2_BIN_DIR}\")
  set(DL2_DEFAULTS_DIR \"${DL2_DEFAULTS_DIR}\")
  set(DL2_DATA_DEST \"\${CMAKE_INSTALL_PREFIX}/${DL2_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallData.cmake)
