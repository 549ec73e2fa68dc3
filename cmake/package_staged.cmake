# Run by CPack on the staged files before it makes the package: every folder of the package
# for everyone to read and enter. CPack makes the folders through the umask of whoever builds,
# so that 0077 would leave them 0700 and 0002 group-writable.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
