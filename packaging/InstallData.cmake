# Run at install time: copies the generated data folder beside the game, leaving out the
# programs built into the same folder, the icons (they go to the icon theme) and the settings and
# high scores there (those are the developer's, changed by playing: the shipped ones come from the
# defaults folder). Expects DL2_BIN_DIR, DL2_DEFAULTS_DIR and DL2_DATA_DEST.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${DL2_BIN_DIR}" "${DL2_BIN_DIR}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
  if(entry MATCHES "^\\." OR entry MATCHES "^(Settings\\.ini|Highscore|Icons)$")
    continue()
  endif()
  set(path "${DL2_BIN_DIR}/${entry}")
  if(IS_DIRECTORY "${path}")
    file(INSTALL DESTINATION "${DL2_DATA_DEST}" TYPE DIRECTORY FILES "${path}")
  else()
    file(READ "${path}" head LIMIT 4 HEX)
    if(head STREQUAL "7f454c46")  # a program
      continue()
    endif()
    file(INSTALL DESTINATION "${DL2_DATA_DEST}" TYPE FILE FILES "${path}")
  endif()
endforeach()
foreach(name Settings.ini Highscore)
  if(NOT EXISTS "${DL2_DEFAULTS_DIR}/${name}")
    message(FATAL_ERROR "${DL2_DEFAULTS_DIR}/${name} is missing: build the game_content target first")
  endif()
endforeach()
file(INSTALL DESTINATION "${DL2_DATA_DEST}" TYPE FILE
     FILES "${DL2_DEFAULTS_DIR}/Settings.ini" "${DL2_DEFAULTS_DIR}/Highscore")
