# Read by CPack before each generator (CPACK_PROJECT_CONFIG_FILE): the
# packages' time, in the environment where CPack's generators look for it.
include(${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake)
# A zip's times are local times.
set(ENV{TZ} UTC)
# The .deb is installed from the program's files and the Debian ones
# (copyright, changelog.gz); the tarball from what `cmake --install`
# installs, LICENSE and NEWS.md among them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VEILMARK_DEB_PROJECTS}")
endif()
