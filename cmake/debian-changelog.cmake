# NEWS.md as a Debian changelog, which is what lintian expects to find in a
# native package's changelog.gz.  Each "## VERSION (YYYY-MM-DD)" section
# becomes one entry, its "- " items the entry's "* " items.
#
#   cmake -DNEWS=NEWS.md -DOUTPUT=changelog -DPACKAGE=veilmark
#         -DMAINTAINER="Name <address>" -P debian-changelog.cmake

file(STRINGS "${NEWS}" lines)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(changelog "")
set(trailer "")

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    math(EXPR year "${CMAKE_MATCH_2}")
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    # Zeller's congruence, January and February counted as months 13 and
    # 14 of the year before; 0 is Saturday.
    set(y ${year})
    set(m ${month})
    if(m LESS 3)
      math(EXPR m "${m} + 12")
      math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "((${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) + 6) % 7")
    list(GET weekdays ${weekday} weekday_name)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    string(APPEND changelog "${trailer}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${weekday_name}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000\n\n")
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "${NEWS}: a release's heading is \"## VERSION (YYYY-MM-DD)\", not \"${line}\"")
  elseif(NOT trailer STREQUAL "" AND line MATCHES "^- (.*)")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(NOT trailer STREQUAL "" AND line MATCHES "^  (.*)")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(trailer STREQUAL "")
  message(FATAL_ERROR "${NEWS}: no release in it")
endif()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
file(WRITE "${OUTPUT}" "${changelog}${trailer}")
