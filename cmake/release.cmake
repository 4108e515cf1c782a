# The release: its version, its date and the project's address, each said
# once and taken from here by everything that shows it - the programs'
# --version, the Debian package, talvoric-gen.pc, the manual pages and the
# AppStream metainfo.
#
# The version is the one of project() in the top CMakeLists.txt. It is plain
# numbers, MAJOR.MINOR.PATCH: project() takes nothing else, and dpkg and every
# pkg-config order such versions alike, number by number. A suffix would not
# be: dpkg and pkgconf put 0~beta2 before 0, the older pkg-config after it
# (it skips the ~ as a separator). The release once called beta2 is 0.2.0.
set(TALVORIC_VERSION ${PROJECT_VERSION})
set(TALVORIC_HOMEPAGE "https://talvoric.org")
set(TALVORIC_MAINTAINER "Talvoric developers <developers@talvoric.org>")

# The programs print the version; a new version rebuilds them.
add_compile_definitions(TALVORIC_VERSION="${TALVORIC_VERSION}")

# The package's changelog tells what each release brought, newest first: its
# top entry must be this version, and its date is the release date (of the
# manual pages and the metainfo). Configuring stops when the two disagree,
# so that a new version cannot go out without its entry.
set(TALVORIC_CHANGELOG ${PROJECT_SOURCE_DIR}/data/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TALVORIC_CHANGELOG})
file(STRINGS ${TALVORIC_CHANGELOG} changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^talvoric \\(([^)]+)\\) ")
  message(FATAL_ERROR "${TALVORIC_CHANGELOG}: the first line is not an entry's heading")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL TALVORIC_VERSION)
  message(FATAL_ERROR "${TALVORIC_CHANGELOG}: the newest entry is for ${CMAKE_MATCH_1}, "
                      "not for the version ${TALVORIC_VERSION}: add an entry for it at the top")
endif()
# The first entry's closing line: " -- NAME <ADDRESS>  Sun, 03 Jan 2027 20:00:00 +0000".
set(release_date)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND months ${CMAKE_MATCH_2} month)
    if(month GREATER_EQUAL 0)
      math(EXPR month "${month} + 1")
      string(LENGTH "${day}" day_length)
      if(day_length EQUAL 1)
        set(day 0${day})
      endif()
      if(month LESS 10)
        set(month 0${month})
      endif()
      set(release_date ${year}-${month}-${day})
    endif()
    break()
  endif()
endforeach()
if(NOT release_date)
  message(FATAL_ERROR "${TALVORIC_CHANGELOG}: the newest entry has no closing line with a date")
endif()
set(TALVORIC_RELEASE_DATE ${release_date})
