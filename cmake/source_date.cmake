# The moment a build stands for, so that the same source gives the same files wherever and
# whenever it is built: SOURCE_DATE_EPOCH as given (dpkg-buildpackage sets it to the changelog's
# latest entry), otherwise the time of the last commit, otherwise (a source tree without git, as
# a release tarball) the time of the changelog's latest entry. The manual page's date and the
# metainfo's follow it.
#
# Sets VORNA_SOURCE_DATE_EPOCH and VORNA_SOURCE_DATE (YYYY-MM-DD, UTC), and from the changelog's
# latest entry VORNA_CHANGELOG_DATE.

# The changelog's first trailer line ends in the latest entry's date (RFC 2822).
set(vorna_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vorna_changelog})
file(STRINGS ${vorna_changelog} vorna_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT vorna_changelog_trailer MATCHES "^ -- .+>  (.+)$")
    message(FATAL_ERROR "${vorna_changelog}: the latest entry has no date")
endif()
set(vorna_changelog_stamp ${CMAKE_MATCH_1})

# The output of date(1) for the moment MOMENT (any form date -d reads) in FORMAT, UTC.
function(vorna_date variable moment format)
    execute_process(COMMAND date -u -d "${moment}" "+${format}"
        OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "'${moment}' is not a date")
    endif()
    set(${variable} ${output} PARENT_SCOPE)
endfunction()
vorna_date(vorna_changelog_epoch "${vorna_changelog_stamp}" %s)
vorna_date(VORNA_CHANGELOG_DATE "${vorna_changelog_stamp}" %F)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(VORNA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    # Only the git repository of this very tree counts, not one that a tarball was unpacked in.
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --absolute-git-dir
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE vorna_git OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        string(REPLACE "\n" ";" vorna_git "${vorna_git}")
    endif()
    file(REAL_PATH ${PROJECT_SOURCE_DIR} vorna_source_folder)
    list(LENGTH vorna_git vorna_git_lines)
    if(vorna_git_lines EQUAL 2)
        list(GET vorna_git 0 vorna_git_top)
        list(GET vorna_git 1 vorna_git_folder)
    endif()
    if(vorna_git_top STREQUAL vorna_source_folder)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE VORNA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        # A new commit (or a checkout) configures again, so that the date follows it.
        if(EXISTS ${vorna_git_folder}/logs/HEAD)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                ${vorna_git_folder}/logs/HEAD)
        endif()
    endif()
    if(NOT VORNA_SOURCE_DATE_EPOCH)
        set(VORNA_SOURCE_DATE_EPOCH ${vorna_changelog_epoch})
    endif()
endif()
if(NOT VORNA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH '${VORNA_SOURCE_DATE_EPOCH}' is no count of seconds")
endif()

vorna_date(VORNA_SOURCE_DATE @${VORNA_SOURCE_DATE_EPOCH} %F)
