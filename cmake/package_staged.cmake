# Run by CPack on the staged files before it makes the package.

# Refused where the package could not be what it claims: without dpkg-shlibdeps CPack would
# leave out the dependencies on the libraries the program links, and a changelog whose latest
# entry is for another version would belie the package's.
find_program(VORNA_SHLIBDEPS dpkg-shlibdeps)
if(NOT VORNA_SHLIBDEPS)
    message(FATAL_ERROR "Making the Debian package needs dpkg-shlibdeps: install the Debian "
        "package dpkg-dev (apt-get install dpkg-dev)")
endif()
if(NOT CPACK_VORNA_CHANGELOG_VERSION STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "packaging/changelog's latest entry is for "
        "${CPACK_VORNA_CHANGELOG_VERSION}, the project is ${CPACK_PACKAGE_VERSION}: add an entry for ${CPACK_PACKAGE_VERSION}")
endif()
if(NOT CPACK_VORNA_BUILT_USING)
    message(FATAL_ERROR "The fonts of the glyph table belong to no Debian package that dpkg "
        "knows here, so the package cannot name them in Built-Using")
endif()

# Every time in the package is the source's (the DEB generator and dpkg-deb read it from here).
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_VORNA_SOURCE_DATE_EPOCH})

# The program stripped as Debian strips it: no symbols, no compiler's notes.
execute_process(COMMAND ${CPACK_VORNA_STRIP} --remove-section=.comment
    --remove-section=.note ${CPACK_TEMPORARY_DIRECTORY}/usr/games/vorna
    RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "cannot strip the packaged program")
endif()

# Every folder of the package for everyone to read and enter. CPack makes the folders through
# the umask of whoever builds, so that 0077 would leave them 0700 and 0002 group-writable.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
