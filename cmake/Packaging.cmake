# Debian packages of the three install components (cpack -G DEB; scripts/package):
#   vqquorvantelix        runtime: the module library and the libraries its host shares
#   vqquorvantelix-dev    headers, CMake package, pkg-config file
#   vqquorvantelix-tools  the reference host vqhost, the admin tool vqserver, the network
#                         service vqserverd set up as a system service, their docs
# Package dependencies on system libraries come from dpkg-shlibdeps; the dependencies between
# the three packages name the version being packaged (cpack -R VERSION repackages a build as
# another version: cmake/package/PackageVersions.cmake).
set(VQ_DEB_RUNTIME vqquorvantelix)
set(VQ_DEB_DEV vqquorvantelix-dev)
set(VQ_DEB_TOOLS vqquorvantelix-tools)
set(VQ_DEB_MAINTAINER "vqQuorvantelix maintainers <maintainers@vqquorvantelix.example.org>")

# Every package carries its copyright file and a compressed changelog in its doc folder.
set(changelog ${CMAKE_BINARY_DIR}/package/changelog)
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component runtime dev tools)
 string(TOUPPER ${component} upper)
 set(package ${VQ_DEB_${upper}})
 file(WRITE ${changelog}.${package}
   "${package} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
   "  * Release ${PROJECT_VERSION}.\n\n"
   " -- ${VQ_DEB_MAINTAINER}  ${changelog_date}\n")
 execute_process(COMMAND gzip -9 -n -f ${changelog}.${package})
 install(FILES ${changelog}.${package}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
   RENAME changelog.gz COMPONENT ${component})
 install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/debian/copyright
   DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/debian/runtime.lintian-overrides
 DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${VQ_DEB_RUNTIME} COMPONENT runtime)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/debian/dev.lintian-overrides
 DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${VQ_DEB_DEV} COMPONENT dev)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/debian/tools.lintian-overrides
 DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${VQ_DEB_TOOLS} COMPONENT tools)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VQ_DEB_RUNTIME})
set(CPACK_PACKAGE_VENDOR "vqQuorvantelix maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VQ_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The packages install as to /usr itself (DESTDIR staging), so that what is installed outside
# /usr, the configuration in /etc, and the paths the units name are those of the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package/PackageVersions.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VQ_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for the packages that hold shared libraries (only the runtime does), so that
# what links them depends on this version or a later one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VQ_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/package/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "classification switch module for a fund accounting host
The module library a host loads to switch the accounting classification of an
account set's wealth-management products in three server-checked steps, with
the shared libraries the host and the module use together: application object,
data grid, record sets, the host's libraries and the embeddable reference
server, and the sibling dictionary library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VQ_DEB_DEV})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files for embedding the classification switch module
Headers of the module's entry and host contract and of the host libraries, the
CMake package (find_package(vqQuorvantelix)) with imported targets, and a
pkg-config file, for hosts that load the module.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${VQ_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION misc)
# The set-up of the service (its user, its certificate, its enabling) runs these (a CPACK_
# variable, so that cmake/package/PackageVersions.cmake sees it).
set(CPACK_VQ_TOOLS_SETUP_DEPENDS "adduser, openssl, init-system-helpers (>= 1.54~)")
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/package/debian/tools/postinst ${CMAKE_CURRENT_LIST_DIR}/package/debian/tools/prerm
  ${CMAKE_CURRENT_LIST_DIR}/package/debian/tools/postrm ${CMAKE_CURRENT_LIST_DIR}/package/debian/tools/conffiles)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "reference host, network service and administration for the switch module
vqhost, a reference host that runs the embedded reference server on a demo
database (or logs in to vqserverd), loads the module and shows its workspace;
vqserverd, the business server as a network service over gRPC with TLS, set
up as a system service (user vqserverd, /etc/vqserverd/vqserverd.conf, an
SQLite database in /var/lib/vqserverd, a certificate of this machine) and
listening on loopback until configured; and vqserver, the command line that
administers the server's database (account sets, users, logins, grants,
enciphered parameters).")

# The programs link libraries of the runtime package: dpkg-shlibdeps, run in each component's
# staging folder, finds them in the runtime's staging folder beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

include(CPack)
