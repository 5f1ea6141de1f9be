# The module library's dynamic symbol table defines the host's entry and nothing else: the
# module's layers are linked in statically and stay private to it.
# -DNM=... -DMODULE=... -DEXPECTED=name;name...
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE} (${rc}): ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(defined)
foreach(line ${lines})
  # "ADDRESS TYPE NAME"; versioned names carry "@VERSION".
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
    list(APPEND defined ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT defined)
list(SORT EXPECTED)
if(NOT defined STREQUAL EXPECTED)
  list(LENGTH defined count)
  message(FATAL_ERROR "the module library defines ${count} dynamic symbols, expected only ${EXPECTED}:\n${out}")
endif()
message(STATUS "exported: ${defined}")
