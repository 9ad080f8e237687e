# Read by CPack before each generator: the packages' time, in the
# environment where CPack's generators look for it.
include(${CMAKE_CURRENT_LIST_DIR}/source-date-epoch.cmake)
# A zip's times are local times.
set(ENV{TZ} UTC)
