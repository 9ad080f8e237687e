# Two builds of the same commit, anywhere and by anyone, give the same
# programs and packages byte for byte.
include(${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake)
message(STATUS "SOURCE_DATE_EPOCH: $ENV{SOURCE_DATE_EPOCH}")

if(NOT MSVC)
  # No build directory in the programs, for debug information and __FILE__.
  add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=. -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()
if(MINGW)
  # ld writes the link time into the PE header otherwise.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Directories made by an install, and so in the packages, do not take their
# mode from the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# CPack's DEB generator takes SOURCE_DATE_EPOCH from the environment for
# every time in the package, and sorts the files and makes root their owner.
# Its TGZ and ZIP generators take the times from it too, but the files'
# owners and order from the disk and, in the zip, local time: those two are
# packed again, sorted, with neutral owners, by GNU tar and gzip and by zip.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack.cmake)
find_program(VEILMARK_TAR NAMES gtar tar)
find_program(VEILMARK_GZIP gzip)
find_program(VEILMARK_ZIP zip)
set(CPACK_VEILMARK_TAR ${VEILMARK_TAR})
set(CPACK_VEILMARK_GZIP ${VEILMARK_GZIP})
set(CPACK_VEILMARK_ZIP ${VEILMARK_ZIP})
