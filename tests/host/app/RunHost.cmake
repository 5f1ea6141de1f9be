# Runs vqhost in its own home (making its own demo database), then checks what it wrote.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/.config)
set(ENV{XDG_DATA_HOME} ${WORK}/home/.local/share)
unset(ENV{VQ_PARAM_KEY})
unset(ENV{VQ_PARAM_KEY_FILE})
# The first start without --database makes the host's own demo database in its data folder.
execute_process(
  COMMAND ${HOST} --account-set 12 --screenshot ${WORK}/shot.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vqhost failed (${rc}):\n${out}\n${err}")
endif()
if(NOT out MATCHES "demo database created at ([^\n]*demo\\.sqlite)")
  message(FATAL_ERROR "vqhost did not create the demo database:\n${out}")
endif()
file(RENAME ${CMAKE_MATCH_1} ${WORK}/demo.sqlite)
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "vqhost wrote no screenshot")
endif()
file(SIZE ${WORK}/shot.png size)
if(size LESS 5000)
  message(FATAL_ERROR "the screenshot is too small to show the form (${size} bytes)")
endif()
# A start on a named database uses it as it is.
execute_process(
  COMMAND ${HOST} --database ${WORK}/demo.sqlite --screenshot ${WORK}/shot2.png
  RESULT_VARIABLE rc2 OUTPUT_VARIABLE out2 ERROR_VARIABLE err2 TIMEOUT 100)
if(NOT rc2 EQUAL 0 OR out2 MATCHES "demo database created")
  message(FATAL_ERROR "the second start failed or filled the database again (${rc2}):\n${out2}\n${err2}")
endif()
# A named database that does not exist is refused, and no file is made for it.
execute_process(
  COMMAND ${HOST} --database ${WORK}/typo.db --screenshot ${WORK}/shot5.png
  RESULT_VARIABLE rc5 OUTPUT_VARIABLE out5 ERROR_VARIABLE err5 TIMEOUT 100)
if(rc5 EQUAL 0 OR NOT err5 MATCHES "no such database" OR EXISTS ${WORK}/typo.db)
  message(FATAL_ERROR "a missing database was not refused, or was made (${rc5}):\n${out5}\n${err5}")
endif()
# A user the server does not know is refused with a clear message.
execute_process(
  COMMAND ${HOST} --database ${WORK}/demo.sqlite --user 999 --screenshot ${WORK}/shot3.png
  RESULT_VARIABLE rc3 OUTPUT_VARIABLE out3 ERROR_VARIABLE err3 TIMEOUT 100)
if(rc3 EQUAL 0 OR NOT err3 MATCHES "vqhost:")
  message(FATAL_ERROR "an unknown user was not refused (${rc3}):\n${err3}")
endif()
# Every start names the database (vqserver administers the same file).
if(NOT out2 MATCHES "database ${WORK}/demo.sqlite")
  message(FATAL_ERROR "the second start did not name its database:\n${out2}")
endif()
# A plain start prints only the host's own lines: no notices of Qt about the session.
foreach(stream err err2)
  if(${stream} MATCHES "XDG_RUNTIME_DIR|propagateSizeHints")
    message(FATAL_ERROR "Qt's session notices reached the output:\n${${stream}}")
  endif()
endforeach()
# --help needs no display, prints to standard output and succeeds.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM --unset=DISPLAY ${HOST} --help
  RESULT_VARIABLE rc4 OUTPUT_VARIABLE out4 ERROR_VARIABLE err4 TIMEOUT 30)
if(NOT rc4 EQUAL 0 OR NOT out4 MATCHES "Usage: vqhost" OR NOT out4 MATCHES "--account-set")
  message(FATAL_ERROR "vqhost --help failed (${rc4}):\n${out4}\n${err4}")
endif()
# The host loads Qt's Chinese translation at start (the module's language).
if(err MATCHES "translation is not in")
  message(FATAL_ERROR "vqhost did not find Qt's Chinese translation:\n${err}")
endif()
# The window's size is kept in a section of its own of the host's ini file, next to the
# form's SelectOption and the list's column widths, and comes back at the next start.
file(GLOB_RECURSE ini ${WORK}/home/*vqhost.ini)
if(NOT ini)
  message(FATAL_ERROR "vqhost wrote no ini file under ${WORK}/home")
endif()
file(READ ${ini} iniText)
if(NOT iniText MATCHES "\\[HostWindow\\]" OR NOT iniText MATCHES "Width=1100" OR NOT iniText MATCHES "SelectOption=")
  message(FATAL_ERROR "the ini file does not keep the window's size and the select option:\n${iniText}")
endif()
string(REPLACE "Width=1100" "Width=960" iniText "${iniText}")
file(WRITE ${ini} "${iniText}")
execute_process(
  COMMAND ${HOST} --database ${WORK}/demo.sqlite --screenshot ${WORK}/shot5.png
  RESULT_VARIABLE rc5 OUTPUT_VARIABLE out5 ERROR_VARIABLE err5 TIMEOUT 100)
file(READ ${WORK}/shot5.png pngWidth OFFSET 16 LIMIT 4 HEX)
if(NOT rc5 EQUAL 0 OR NOT pngWidth STREQUAL "000003c0")
  message(FATAL_ERROR "the kept width 960 did not come back (${rc5}, PNG width 0x${pngWidth}):\n${err5}")
endif()
# In screenshot mode no box waits for a click: an ini file that cannot be read (a FIFO, which
# the module reports at once) gives an error box on standard error, answered by its default
# button, and the exit code says an error box was shown.
file(REMOVE ${ini})
execute_process(COMMAND mkfifo ${ini} RESULT_VARIABLE fifoRc)
if(NOT fifoRc EQUAL 0)
  message(FATAL_ERROR "mkfifo failed (${fifoRc})")
endif()
execute_process(
  COMMAND ${HOST} --database ${WORK}/demo.sqlite --account-set 12 --screenshot ${WORK}/shot6.png
  RESULT_VARIABLE rc6 OUTPUT_VARIABLE out6 ERROR_VARIABLE err6 TIMEOUT 100)
file(REMOVE ${ini})
if(NOT rc6 EQUAL 2 OR NOT err6 MATCHES "vqhost: error box \"[^\"]*\": [^\n]+" OR NOT EXISTS ${WORK}/shot6.png)
  message(FATAL_ERROR "an error box in screenshot mode was not reported and answered (${rc6}):\n${out6}\n${err6}")
endif()
