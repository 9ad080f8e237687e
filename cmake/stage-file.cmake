# Copies SOURCE to DESTINATION with the mode MODE (755 or 644), whatever
# the source's and the umask: npm packs each file with its executable bits.
if(MODE STREQUAL 755)
  set(permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
else()
  set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
file(COPY_FILE ${SOURCE} ${DESTINATION})
file(CHMOD ${DESTINATION} PERMISSIONS ${permissions})
