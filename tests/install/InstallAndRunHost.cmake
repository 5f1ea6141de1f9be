# Installs the build into a temporary prefix, checks that the installed tree is relocatable,
# builds examples/minimal-host against it from outside the source tree with find_package,
# and runs that host headless to a screenshot.
# -DBUILD=... -DSOURCE=... -DWORK=... -DCXX=... -DGENERATOR=... [-DSANITIZED=ON -DHOST_FLAGS=...]
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("the install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --strip)

# No installed file names the machine's source or build folder, but for the systemd units,
# which name the programs and configuration of the prefix installed to (here, one inside the
# build folder). (A sanitized build's libraries keep their source file names for the
# sanitizers' reports: not for installing.)
set(folders ${SOURCE} ${BUILD})
if(SANITIZED)
  set(folders)
endif()
foreach(dir ${folders})
  execute_process(COMMAND grep -rl --fixed-strings --exclude=*.service ${dir} ${prefix} OUTPUT_VARIABLE hits)
  if(hits)
    message(FATAL_ERROR "installed files name ${dir}:\n${hits}")
  endif()
endforeach()
if(EXISTS ${prefix}/bin/vqserverd)
  file(READ ${prefix}/lib/systemd/system/vqserverd.service unit)
  set(start "ExecStart=${prefix}/bin/vqserverd --config ${prefix}/etc/vqserverd/vqserverd.conf\n")
  string(FIND "${unit}" "\n${start}" at)
  if(at LESS 0 OR NOT EXISTS ${prefix}/etc/vqserverd/vqserverd.conf)
    message(FATAL_ERROR "the unit does not start the installed vqserverd with the installed configuration:\n${unit}")
  endif()
endif()

# Every installed binary finds its libraries relative to itself (scripts, such as the
# certificate helper, have no libraries).
file(GLOB_RECURSE binaries ${prefix}/bin/* ${prefix}/lib/*.so.*)
foreach(binary ${binaries})
  if(IS_SYMLINK ${binary})
    continue()
  endif()
  file(READ ${binary} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  run("readelf of ${binary}" readelf -d ${binary})
  if(NOT run_output MATCHES "\\(RUNPATH\\) *Library runpath: \\[\\$ORIGIN[^]]*\\]")
    message(FATAL_ERROR "${binary} has no RUNPATH relative to $ORIGIN:\n${run_output}")
  endif()
endforeach()

# The version rule: 1.0 and earlier 1.x requests are met, 2.0 is not.
foreach(request 1.0=TRUE 0.9=FALSE 2.0=FALSE)
  string(REPLACE "=" ";" request ${request})
  list(GET request 0 PACKAGE_FIND_VERSION)
  list(GET request 1 expected)
  string(REPLACE "." ";" parts ${PACKAGE_FIND_VERSION})
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  include(${prefix}/lib/cmake/vqQuorvantelix/vqQuorvantelixConfigVersion.cmake)
  if(NOT "${PACKAGE_VERSION_COMPATIBLE}" STREQUAL "${expected}")
    message(FATAL_ERROR "a request for ${PACKAGE_FIND_VERSION} answered compatible=${PACKAGE_VERSION_COMPATIBLE}")
  endif()
endforeach()

# The pkg-config file points into the prefix wherever the prefix is.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" pkg-config --cflags-only-I --libs-only-L vqQuorvantelix)
string(REGEX MATCHALL "-[IL][^ \n]+" flags "${run_output}")
foreach(flag ${flags})
  string(SUBSTRING ${flag} 2 -1 dir)
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "pkg-config names ${dir}, which is not in the prefix")
  endif()
endforeach()
run("pkg-config module" pkg-config --variable=module vqQuorvantelix)
string(STRIP "${run_output}" module_file)
if(NOT EXISTS ${module_file})
  message(FATAL_ERROR "pkg-config's module ${module_file} does not exist")
endif()

# The minimal host, configured outside the source tree against the prefix only.
run("configuring the minimal host" ${CMAKE_COMMAND} -S ${SOURCE}/examples/minimal-host -B ${WORK}/host
  -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run("building the minimal host" ${CMAKE_COMMAND} --build ${WORK}/host)

file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/.config)
set(ENV{XDG_DATA_HOME} ${WORK}/home/.local/share)
set(ENV{QT_QPA_PLATFORM} offscreen)
unset(ENV{VQ_PARAM_KEY})
unset(ENV{VQ_PARAM_KEY_FILE})
run("the minimal host" ${WORK}/host/minimal_host ${WORK}/demo.sqlite ${WORK}/shot.png)
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "the minimal host wrote no screenshot")
endif()
file(SIZE ${WORK}/shot.png size)
if(size LESS 5000)
  message(FATAL_ERROR "the screenshot is too small to show the form (${size} bytes)")
endif()
