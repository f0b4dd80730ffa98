# Lays out the site: every file given, side by side in SITE, readable by all
# and writable by the owner alone whatever the umask of the build, so that
# the site is the same wherever and by whomever it is built.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(CHMOD ${SITE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
file(COPY ${FILES} DESTINATION ${SITE} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
