# desktop_entry.cmake: run when installing: installs the desktop entry with the installed game's
# full path (the prefix is known only then). Takes TEMPLATE, GAME_DIR (below the prefix),
# DESTINATION (below the prefix), NAME (the entry's file name) and SCRATCH (a folder for the
# written entry, one of its own for each install, so that installs at once do not mix).
file(READ ${TEMPLATE} entry)
set(game "${CMAKE_INSTALL_PREFIX}/${GAME_DIR}/pellmoor")
set(command "${game}")
if(game MATCHES " ")
  set(command "\"${game}\"")  # Exec takes a quoted argument; TryExec the path as it is
endif()
string(REPLACE "Exec=@PELLMOOR_GAME@" "Exec=${command}" entry "${entry}")
string(REPLACE "TryExec=${command}" "TryExec=${game}" entry "${entry}")
string(RANDOM LENGTH 12 unique)
set(written ${SCRATCH}/${unique}/${NAME})
file(WRITE ${written} "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DESTINATION}" TYPE FILE FILES ${written})
file(REMOVE_RECURSE ${SCRATCH}/${unique})
