# Manual pages of the tools' programs, made from their --help with help2man (gzipped, as
# Debian installs them) and installed with the tools. VQ_MAN_PAGES lists NAME=SUMMARY; NAME is
# a program target or, without one, a script under scripts/ installed as NAME
# (VQ_MAN_SCRIPT_<NAME> names its file).
find_program(VQ_HELP2MAN help2man)
if(NOT VQ_HELP2MAN)
  message(STATUS "help2man not found: the tools' manual pages are not made")
  return()
endif()
set(man_dir ${CMAKE_BINARY_DIR}/package/man)
set(man_pages)
foreach(entry ${VQ_MAN_PAGES})
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} name)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${entry}" ${split} -1 summary)
  if(TARGET ${name})
    set(program $<TARGET_FILE:${name}>)
    set(depends ${name})
  elseif(DEFINED VQ_MAN_SCRIPT_${name})
    # Run under its installed name, which help2man names the page after.
    set(program ${man_dir}/scripts/${name})
    file(MAKE_DIRECTORY ${man_dir}/scripts)
    file(CREATE_LINK ${VQ_MAN_SCRIPT_${name}} ${program} SYMBOLIC)
    set(depends ${VQ_MAN_SCRIPT_${name}})
  else()
    continue()
  endif()
  set(page ${man_dir}/${name}.1)
  # Programs of a sanitized build run here too: leaks of a --help are no finding.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
      ${VQ_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
      --name=${summary} --section=1 --output=${page} ${program}
    COMMAND gzip -9 -n -f ${page}
    DEPENDS ${depends}
    COMMENT "Manual page of ${name}"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(vq_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
