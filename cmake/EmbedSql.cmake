# vq_embed_sql(OUTPUT FILE...): writes OUTPUT, a list of C++ raw string literals, one per
# .sql file in the order given, to be included inside an array's braces. Editing a file
# configures again, so the texts compiled in are always the files' own.
function(vq_embed_sql output)
  set(text "// Made by vq_embed_sql from the schema's .sql files; edit those instead.\n")
  foreach(file ${ARGN})
    file(READ ${file} sql)
    if(sql MATCHES "\\)vqsql\"")
      message(FATAL_ERROR "${file} holds the literal's end marker )vqsql\"")
    endif()
    string(APPEND text "R\"vqsql(${sql})vqsql\",\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endforeach()
  # Written only when it changed, so that a new configure rebuilds nothing.
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
endfunction()
