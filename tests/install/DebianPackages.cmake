# Builds the Debian packages from the build with CPack, then checks them: the three
# packages, what each holds, their dependencies, the tools' set-up scripts and conffile, no
# path of the build machine inside, and no lintian error or warning (the packages' lintian
# overrides give the reason of each one they accept).
# -DBUILD=... -DSOURCE=... -DWORK=...
file(REMOVE_RECURSE ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("cpack" cpack -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK})

# package=file that must be inside;...
set(runtime_files
  ./usr/lib/libvqQuorvantelix.so.1 ./usr/lib/libvqQuorvantelix.so ./usr/lib/libvq_hostlib.so.1
  ./usr/lib/libvq_ui.so.1 ./usr/lib/libvq_data.so.1 ./usr/lib/libvq_grid.so.1 ./usr/lib/libvq_server.so.1
  ./usr/lib/libzoZuroze.so ./usr/share/doc/vqquorvantelix/copyright)
set(dev_files
  ./usr/include/vqQuorvantelix/module/vqQuorvantelix.h ./usr/include/vqQuorvantelix/module/IModuleForm.h
  ./usr/include/vqQuorvantelix/module/HostMessage.h ./usr/include/vqQuorvantelix/hostlib/ServerConnection.h
  ./usr/include/vqQuorvantelix/ui/TApplication.h ./usr/lib/libvq_hostlib.so
  ./usr/lib/cmake/vqQuorvantelix/vqQuorvantelixConfig.cmake
  ./usr/lib/cmake/vqQuorvantelix/vqQuorvantelixConfigVersion.cmake
  ./usr/lib/pkgconfig/vqQuorvantelix.pc ./usr/share/doc/vqquorvantelix-dev/embedding.md)
set(tools_files ./usr/bin/vqhost ./usr/bin/vqserver ./usr/share/doc/vqquorvantelix-tools/copyright
  ./usr/share/man/man1/vqhost.1.gz ./usr/share/man/man1/vqserver.1.gz)
# The network service and its unit, once the build has them.
if(EXISTS ${BUILD}/bin/vqserverd)
  list(APPEND tools_files ./usr/bin/vqserverd ./usr/bin/vqserverd-make-cert ./usr/bin/vqserverd-create-database
    ./etc/vqserverd/vqserverd.conf ./usr/share/doc/vqquorvantelix-tools/examples/vqserverd.conf.example
    ./usr/share/man/man1/vqserverd.1.gz ./usr/share/man/man1/vqserverd-make-cert.1.gz
    ./usr/share/man/man1/vqserverd-create-database.1.gz)
  set(tools_control postinst prerm postrm conffiles)
  list(APPEND runtime_files ./usr/lib/libvq_netconn.so.1 ./usr/lib/libvq_netproto.so.1)
  list(APPEND dev_files ./usr/include/vqQuorvantelix/netconn/NetworkServerConnection.h
    ./usr/include/vqQuorvantelix/netproto/HostPort.h ./usr/lib/libvq_netconn.so)
endif()
file(GLOB_RECURSE units ${SOURCE}/server/*.service ${SOURCE}/server/*.service.in)
foreach(unit ${units})
  get_filename_component(name ${unit} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  list(APPEND tools_files ./usr/lib/systemd/system/${name})
endforeach()
# Files that belong to another package.
set(runtime_foreign ./usr/bin/vqhost ./usr/include/vqQuorvantelix/module/vqQuorvantelix.h ./usr/lib/libvq_hostlib.so)
set(dev_foreign ./usr/lib/libvq_hostlib.so.1 ./usr/bin/vqhost)
set(tools_foreign ./usr/lib/libvqQuorvantelix.so.1)
# Dependencies each package must declare.
set(runtime_depends "libqt6widgets6" "libsqlite3-0" "libssl3" "libc6")
set(dev_depends "vqquorvantelix \\(= [0-9.]+\\)" "qt6-base-dev")
set(tools_depends "vqquorvantelix \\(= [0-9.]+\\)" "libqt6widgets6")
if(EXISTS ${BUILD}/bin/vqserverd)
  list(APPEND tools_depends "adduser" "openssl" "init-system-helpers")
endif()

foreach(part runtime dev tools)
  if(part STREQUAL "runtime")
    set(name vqquorvantelix)
  else()
    set(name vqquorvantelix-${part})
  endif()
  file(GLOB deb ${WORK}/${name}_*.deb)
  if(NOT deb)
    message(FATAL_ERROR "cpack made no package ${name}")
  endif()
  run("dpkg-deb -c ${name}" dpkg-deb -c ${deb})
  set(listing "${run_output}")
  foreach(file ${${part}_files})
    string(REPLACE "." "\\." pattern ${file})
    if(NOT listing MATCHES " ${pattern}( |\n)")
      message(FATAL_ERROR "${name} lacks ${file}:\n${listing}")
    endif()
  endforeach()
  foreach(file ${${part}_foreign})
    string(REPLACE "." "\\." pattern ${file})
    if(listing MATCHES " ${pattern}( |\n)")
      message(FATAL_ERROR "${name} holds ${file}, which belongs to another package")
    endif()
  endforeach()
  foreach(member ${${part}_control})
    run("dpkg-deb -I ${name} ${member}" dpkg-deb -I ${deb} ${member})
  endforeach()
  run("dpkg-deb -f ${name}" dpkg-deb -f ${deb} Depends)
  foreach(depend ${${part}_depends})
    if(NOT run_output MATCHES "${depend}")
      message(FATAL_ERROR "${name} does not depend on ${depend}: ${run_output}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${WORK}/contents/${name})
  run("dpkg-deb -x ${name}" dpkg-deb -x ${deb} ${WORK}/contents/${name})
  list(APPEND debs ${deb})
endforeach()

# The runtime and the tools unpacked into one tree: the reference host starts from it, loads
# the module beside its libraries and shows the form.
foreach(name vqquorvantelix vqquorvantelix-tools)
  file(GLOB deb ${WORK}/${name}_*.deb)
  run("unpacking ${name}" dpkg-deb -x ${deb} ${WORK}/root)
endforeach()
file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/.config)
set(ENV{XDG_DATA_HOME} ${WORK}/home/.local/share)
set(ENV{QT_QPA_PLATFORM} offscreen)
unset(ENV{VQ_PARAM_KEY})
unset(ENV{VQ_PARAM_KEY_FILE})
run("vqhost from the packages" ${WORK}/root/usr/bin/vqhost --account-set 12 --screenshot ${WORK}/shot.png)
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "vqhost from the packages wrote no screenshot")
endif()

foreach(dir ${SOURCE} ${BUILD})
  execute_process(COMMAND grep -rl --fixed-strings ${dir} ${WORK}/contents OUTPUT_VARIABLE hits)
  if(hits)
    message(FATAL_ERROR "packaged files name ${dir}:\n${hits}")
  endif()
endforeach()

execute_process(COMMAND lintian --fail-on error,warning --tag-display-limit 0 ${debs}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian reports errors or warnings (${rc}):\n${out}\n${err}")
endif()
message(STATUS "lintian:\n${out}")
