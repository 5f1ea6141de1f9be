# What an installation holds, in three components that become the three Debian packages:
#   runtime  the module library and the shared libraries it and its host share
#   dev      the headers a host compiles against, the CMake package, the pkg-config file
#   tools    the reference host vqhost and the admin tool vqserver, and their docs
# Everything is relocatable: libraries find each other through $ORIGIN, programs through
# $ORIGIN/<bin to lib>, and the package files name no absolute path.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VQ_PACKAGE_NAME vqQuorvantelix)
set(VQ_INCLUDE_SUBDIR ${CMAKE_INSTALL_INCLUDEDIR}/${VQ_PACKAGE_NAME})
set(VQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${VQ_PACKAGE_NAME})

# Libraries a host links, as TARGET=NAME=FOLDERS: NAME is the target's name in the CMake package
# (vqQuorvantelix::NAME) and the folder under include/vqQuorvantelix that holds the headers
# (except the private *_p.h) of the source FOLDERS (several joined by "+"). Headers include
# each other by bare name, so each library's folder is on its users' include path, as in the
# source tree.
set(VQ_EXPORTED_LIBRARIES
  vq_data=data=platform/data vq_ui=ui=platform/ui vq_grid=grid=platform/grid
  vq_hostlib=hostlib=host/library
  vq_netproto=netproto=protocol vq_netconn=netconn=host/library/network
  vq_server=server=server/storage+server/sqlite+server/postgres+server/engines+server/rules+server/logins+server/admin+server/embedded
  vqQuorvantelix=module=module)
# Shared libraries the host opens by name at run time: their unversioned name is part of the
# runtime, not of the development files.
set(VQ_RUNTIME_LOADED_LIBRARIES vqQuorvantelix zoZuroze)
# Programs of the tools package, installed when they are built; a program elsewhere adds
# itself with vq_install_tool().
set(VQ_TOOL_PROGRAMS vqhost vqserver vqserverd vqserverd-create-database)

file(RELATIVE_PATH VQ_BIN_TO_LIB /vq/${CMAKE_INSTALL_BINDIR} /vq/${CMAKE_INSTALL_LIBDIR})

# A program of the tools package: installed to bin, finding the libraries relative to itself.
function(vq_install_tool target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${VQ_BIN_TO_LIB}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endfunction()

# The installed package promises Qt only: source folders become the installed include folder,
# and what a library links for its own use (static helpers, system libraries found through
# pkg-config) stays out of the installed link interface.
function(vq_prepare_export target exported_targets include_dir)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(wrapped)
  if(dirs)
    foreach(dir ${dirs})
      list(APPEND wrapped "$<BUILD_INTERFACE:${dir}>")
    endforeach()
  endif()
  list(APPEND wrapped "$<INSTALL_INTERFACE:${include_dir}>")
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${wrapped}")

  get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
  set(kept)
  if(libs)
    foreach(lib ${libs})
      if(lib MATCHES "^Qt6::" OR lib IN_LIST exported_targets OR lib MATCHES "^\\$<")
        list(APPEND kept "${lib}")
      else()
        list(APPEND kept "$<BUILD_INTERFACE:${lib}>")
      endif()
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${kept}")
endfunction()

# Every shared library of the product carries VERSION and SOVERSION (vq_shared_library()).
function(vq_check_shared_libraries dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(soversion ${target} SOVERSION)
    if(type STREQUAL "SHARED_LIBRARY" AND NOT soversion)
      message(FATAL_ERROR "the shared library ${target} has no SOVERSION: call vq_shared_library(${target})")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    if(NOT subdir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench|fuzz)(/|$)")
      vq_check_shared_libraries(${subdir})
    endif()
  endforeach()
endfunction()
vq_check_shared_libraries(${CMAKE_SOURCE_DIR})

set(exported_targets)
set(VQ_PC_CFLAGS)
foreach(pair ${VQ_EXPORTED_LIBRARIES})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 target)
  if(TARGET ${target})
    list(APPEND exported_targets ${target})
  endif()
endforeach()

foreach(pair ${VQ_EXPORTED_LIBRARIES})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 target)
  list(GET pair 1 export_name)
  list(GET pair 2 folder)
  if(NOT TARGET ${target})
    continue()
  endif()
  vq_prepare_export(${target} "${exported_targets}" ${VQ_INCLUDE_SUBDIR}/${export_name})
  string(REPLACE "+" ";" folders ${folder})
  set(headers)
  foreach(folder ${folders})
    file(GLOB folder_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND headers ${folder_headers})
  endforeach()
  list(FILTER headers EXCLUDE REGEX "_p\\.h$")
  install(FILES ${headers} DESTINATION ${VQ_INCLUDE_SUBDIR}/${export_name} COMPONENT dev)
  list(APPEND VQ_PC_CFLAGS "-I\${includedir}/${VQ_PACKAGE_NAME}/${export_name}")
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name} INSTALL_RPATH "$ORIGIN")
  if(target IN_LIST VQ_RUNTIME_LOADED_LIBRARIES)
    set(namelink_component runtime)
  else()
    set(namelink_component dev)
  endif()
  install(TARGETS ${target} EXPORT vqQuorvantelixTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT ${namelink_component}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endforeach()

# The sibling library: loaded by name, linked by nobody.
if(TARGET zoZuroze)
  set_target_properties(zoZuroze PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS zoZuroze
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT runtime
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

# The reference host looks for the module in the installed library folder first.
if(TARGET vqhost)
  target_compile_definitions(vqhost PRIVATE VQ_LIBDIR_FROM_BINDIR="${VQ_BIN_TO_LIB}")
endif()
foreach(program ${VQ_TOOL_PROGRAMS})
  if(TARGET ${program})
    vq_install_tool(${program})
  endif()
endforeach()

# systemd units and configuration files of the tools' services, found under server/:
# NAME.service, or NAME.service.in with @CMAKE_INSTALL_FULL_BINDIR@ (and the other full
# folders) filled in at install time; NAME.conf.example becomes the configuration
# SYSCONFDIR/NAME/NAME.conf (cmake/package/InstallService.cmake).
file(GLOB_RECURSE units CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/*.service ${CMAKE_SOURCE_DIR}/server/*.service.in)
file(GLOB_RECURSE example_settings CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/*.conf.example)
install(CODE "set(VQ_UNITS \"${units}\")
  set(VQ_SETTINGS \"${example_settings}\")
  set(VQ_WORK \"${CMAKE_BINARY_DIR}/package/units\")
  set(VQ_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VQ_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")" COMPONENT tools)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package/InstallService.cmake COMPONENT tools)

# The CMake package: find_package(vqQuorvantelix 1.0 CONFIG REQUIRED).
install(EXPORT vqQuorvantelixTargets NAMESPACE vqQuorvantelix::
  DESTINATION ${VQ_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/package/vqQuorvantelixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/vqQuorvantelixConfig.cmake
  INSTALL_DESTINATION ${VQ_CMAKE_DIR})
# A host built against 1.x runs with any later 1.x: the entry and the host contract keep
# their shape within a major version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/vqQuorvantelixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_BINARY_DIR}/package/vqQuorvantelixConfig.cmake
    ${CMAKE_BINARY_DIR}/package/vqQuorvantelixConfigVersion.cmake
  DESTINATION ${VQ_CMAKE_DIR} COMPONENT dev)

# The pkg-config file, relative to its own folder so that the prefix can move.
list(JOIN VQ_PC_CFLAGS " " VQ_PC_CFLAGS)
file(RELATIVE_PATH VQ_PC_TO_PREFIX /vq/${CMAKE_INSTALL_LIBDIR}/pkgconfig /vq)
string(REGEX REPLACE "/$" "" VQ_PC_TO_PREFIX "${VQ_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/vqQuorvantelix.pc.in
  ${CMAKE_BINARY_DIR}/package/vqQuorvantelix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/vqQuorvantelix.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Docs: how to embed the module goes with the development files, the rest with the tools.
install(FILES ${CMAKE_SOURCE_DIR}/docs/embedding.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vqquorvantelix-dev COMPONENT dev OPTIONAL)
file(GLOB tool_docs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png)
list(FILTER tool_docs EXCLUDE REGEX "/embedding\\.md$")
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${tool_docs}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/server/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME server.md COMPONENT tools)
# The certificate helper of vqserverd, as a command of the tools package.
if(TARGET vqserverd)
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/make-tls-cert DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME vqserverd-make-cert COMPONENT tools)
endif()
# Their manual pages.
set(VQ_MAN_PAGES
  "vqhost=reference host of the classification switch module"
  "vqserver=the database owner's tool of the reference business server"
  "vqserverd=the business server as a network service (gRPC with TLS)"
  "vqserverd-create-database=make the empty database of a new vqserverd installation"
  "vqserverd-make-cert=make a certificate authority and a server certificate for vqserverd")
if(TARGET vqserverd)
  set(VQ_MAN_SCRIPT_vqserverd-make-cert ${CMAKE_SOURCE_DIR}/scripts/make-tls-cert)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)
# Example settings of the tools' services (NAME.conf.example), beside their docs.
install(FILES ${example_settings} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT tools)
