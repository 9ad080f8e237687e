# SOURCE_DATE_EPOCH: the one time that goes into the packages in place of
# the build time, so that two builds of a commit are the same to the byte.
# A value in the environment wins; else the last commit's time; else, out of
# a git checkout, the time of the top CMakeLists.txt, which a tarball made by
# `git archive` gives the commit's time too.  Read at configure time and
# again by CPack, which may run after another commit.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  get_filename_component(veilmark_tree "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(veilmark_epoch "")
  if(EXISTS "${veilmark_tree}/.git")
    # The checkout may belong to another user than the one building it.
    execute_process(COMMAND git -c safe.directory=* -C "${veilmark_tree}" log -1 --format=%ct
      OUTPUT_VARIABLE veilmark_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE veilmark_git)
  endif()
  if(NOT veilmark_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${veilmark_tree}/CMakeLists.txt" veilmark_epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${veilmark_epoch}")
endif()
