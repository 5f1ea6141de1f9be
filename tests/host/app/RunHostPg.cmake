# Runs vqhost --pg on a demo database in the test cluster (ctest's fixture pg_cluster), then a
# start whose connection string holds a password, which is refused without repeating it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/.config)
set(ENV{XDG_DATA_HOME} ${WORK}/home/.local/share)
unset(ENV{VQ_PARAM_KEY})
set(ENV{VQ_PARAM_KEY_FILE} ${WORK}/param.key)
file(STRINGS ${STATE} state)
list(GET state 2 socket)
list(GET state 3 port)
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz suffix)
set(db vq_host_${suffix})
execute_process(COMMAND ${PG_BINDIR}/createdb -h ${socket} -p ${port} -U postgres -T template0 -E UTF8 ${db}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "createdb failed: ${err}")
endif()
set(conn "host=${socket} port=${port} dbname=${db} user=postgres")
execute_process(COMMAND ${VQSERVER} --pg ${conn} create-demo
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Demonstration database created")
  message(FATAL_ERROR "vqserver --pg create-demo failed (${rc}):\n${out}\n${err}")
endif()
execute_process(
  COMMAND ${HOST} --pg ${conn} --account-set 12 --screenshot ${WORK}/shot.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
set(failure "")
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/shot.png OR out MATCHES "demo database created")
  set(failure "vqhost --pg failed or filled the database (${rc}):\n${out}\n${err}")
endif()
execute_process(
  COMMAND ${HOST} --pg "${conn} password=s3cr3t" --screenshot ${WORK}/shot2.png
  RESULT_VARIABLE rc2 OUTPUT_VARIABLE out2 ERROR_VARIABLE err2 TIMEOUT 100)
if(rc2 EQUAL 0 OR "${out2}${err2}" MATCHES "s3cr3t" OR NOT err2 MATCHES "pgpass")
  set(failure "${failure}\na password in the connection string was not refused, or was repeated (${rc2}):\n${out2}\n${err2}")
endif()
execute_process(COMMAND ${PG_BINDIR}/dropdb -h ${socket} -p ${port} -U postgres --force ${db})
if(failure)
  message(FATAL_ERROR "${failure}")
endif()
