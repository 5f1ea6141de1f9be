# Read by cpack: the dependencies between the packages name the version being packaged,
# which `cpack -R VERSION` may set to another than the build's.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "vqquorvantelix (= ${CPACK_PACKAGE_VERSION}), qt6-base-dev")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
  "vqquorvantelix (= ${CPACK_PACKAGE_VERSION}), ${CPACK_VQ_TOOLS_SETUP_DEPENDS}")
