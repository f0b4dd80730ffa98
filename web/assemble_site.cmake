# Lays out the site in SITE: the FILES given side by side, the page from
# PAGE_TEMPLATE and the service worker from WORKER_TEMPLATE, which names this
# VERSION and a digest of every other file. Every file is readable by all and
# writable by the owner alone, whatever the umask of the build, so that the
# site is the same wherever and by whomever it is built.
set(PROJECT_VERSION ${VERSION})
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(CHMOD ${SITE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
set(modes OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${FILES} DESTINATION ${SITE} FILE_PERMISSIONS ${modes})
configure_file(${PAGE_TEMPLATE} ${SITE}/index.html @ONLY)

file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(digests "")
set(quoted "")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 SITE_DIGEST "${digests}")
string(SUBSTRING ${SITE_DIGEST} 0 16 SITE_DIGEST)
list(JOIN quoted ", " SITE_FILES)
configure_file(${WORKER_TEMPLATE} ${SITE}/sw.js @ONLY)
file(CHMOD ${SITE}/index.html ${SITE}/sw.js PERMISSIONS ${modes})
