# Run by CPack after each generator (CPACK_POST_BUILD_SCRIPTS): packs a
# tarball or zip again from the same staged files, in name order, with root
# or no one as the owner and SOURCE_DATE_EPOCH as every time.  Without the
# tools CPack's own archive stays, the same for the same builder and disk.
# A .deb is right but for the modes of its three ar members, which CPack
# takes from the disk and so from the umask: they are set to 644 in place.
if(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
  get_filename_component(root "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
  get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
else()
  set(root "${CPACK_TEMPORARY_DIRECTORY}")
  set(top .)
endif()
# TZ is UTC here (cpack-config.cmake), for zip's local times.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")

macro(check step)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "repacking ${package}: ${step} failed: ${status}")
  endif()
endmacro()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    # After the 8-byte magic, each member: a 60-byte header of text fields
    # (mode at 40, 8 bytes; size at 48, 10 bytes), then its data, padded
    # to an even length.
    file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/ar-mode" "100644  ")
    file(SIZE "${package}" length)
    set(header 8)
    while(header LESS length)
      math(EXPR mode_at "${header} + 40")
      math(EXPR size_at "${header} + 48")
      file(READ "${package}" size OFFSET ${size_at} LIMIT 10)
      string(STRIP "${size}" size)
      execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
        INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/ar-mode" RESULT_VARIABLE status)
      check(dd)
      math(EXPR header "${header} + 60 + (${size} + 1) / 2 * 2")
    endwhile()
  elseif(package MATCHES "\\.tar\\.gz$" AND CPACK_VEILMARK_TAR AND CPACK_VEILMARK_GZIP)
    execute_process(
      COMMAND "${CPACK_VEILMARK_TAR}" --create --format=gnu --sort=name --mtime=@${epoch}
        --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --file=- "${top}"
      COMMAND "${CPACK_VEILMARK_GZIP}" -9 --no-name
      WORKING_DIRECTORY "${root}" OUTPUT_FILE "${package}" RESULT_VARIABLE status)
    check(tar)
  elseif(package MATCHES "\\.zip$" AND CPACK_VEILMARK_ZIP)
    # zip keeps each file's time and mode and, with -X, nothing else of the
    # disk's; -D: no directory entries, which would carry the umask.
    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${top}/*")
    list(SORT files)
    string(REPLACE ";" "\n" names "${files}")
    file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/zip-names" "${names}\n")
    execute_process(COMMAND touch -h -d @${epoch} ${files} WORKING_DIRECTORY "${root}" RESULT_VARIABLE status)
    check(touch)
    file(REMOVE "${package}")
    execute_process(COMMAND "${CPACK_VEILMARK_ZIP}" -q -X -D -9 "${package}" -@
      WORKING_DIRECTORY "${root}" INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/zip-names" RESULT_VARIABLE status)
    check(zip)
  endif()
endforeach()
