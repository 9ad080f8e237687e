# Read by CPack before each generator (CPACK_PROJECT_CONFIG_FILE): the
# packages' time, in the environment where CPack's generators look for it.
include(${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake)
# A zip's times are local times.
set(ENV{TZ} UTC)
# Each .deb is installed from its files and the Debian ones (copyright,
# changelog.gz); the tarball from what `cmake --install` installs, LICENSE
# and NEWS.md among them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENTS_ALL ${CPACK_VEILMARK_DEB_COMPONENTS})
endif()
