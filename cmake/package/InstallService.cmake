# Installs the services' systemd units and configuration files with the folders of the
# prefix installed to, which is known at install time only: from a package (prefix /usr)
# the configuration goes to /etc, as Debian and the units expect; elsewhere to PREFIX/etc.
# Set by the install rule: VQ_UNITS (the units' sources, NAME.service or NAME.service.in with
# @CMAKE_INSTALL_FULL_BINDIR@ and the other full folders), VQ_SETTINGS (NAME.conf.example,
# installed as NAME/NAME.conf), VQ_WORK (a folder for the configured units), VQ_BINDIR,
# VQ_DOCDIR (relative to the prefix).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(CMAKE_INSTALL_FULL_SYSCONFDIR /etc)
else()
  set(CMAKE_INSTALL_FULL_SYSCONFDIR ${CMAKE_INSTALL_PREFIX}/etc)
endif()
set(CMAKE_INSTALL_FULL_BINDIR ${CMAKE_INSTALL_PREFIX}/${VQ_BINDIR})
set(CMAKE_INSTALL_FULL_DOCDIR ${CMAKE_INSTALL_PREFIX}/${VQ_DOCDIR})

foreach(unit ${VQ_UNITS})
  get_filename_component(name ${unit} NAME)
  if(name MATCHES "\\.in$")
    string(REGEX REPLACE "\\.in$" "" name ${name})
    configure_file(${unit} ${VQ_WORK}/${name} @ONLY)
    set(unit ${VQ_WORK}/${name})
  endif()
  file(INSTALL ${unit} DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endforeach()

# The configuration may name where the database password comes from: not for other users.
foreach(settings ${VQ_SETTINGS})
  get_filename_component(name ${settings} NAME)
  string(REGEX REPLACE "\\.conf\\.example$" "" name ${name})
  file(INSTALL ${settings} DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/${name} RENAME ${name}.conf
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
endforeach()
