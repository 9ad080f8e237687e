# Read by cpack for each generator.  The .deb is installed from the
# program's files and the Debian ones (copyright, changelog.gz); the tarball
# from what `cmake --install` installs, LICENSE and NEWS.md among them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VEILMARK_DEB_PROJECTS}")
endif()
