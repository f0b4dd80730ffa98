# Lays out the site in SITE: the FILES given side by side, the page from
# PAGE_TEMPLATE with the game's OPENING (opening.mjs's), and the service
# worker from WORKER_TEMPLATE, which names this VERSION and the digest of
# every other file. Every file is readable by all and
# writable by the owner alone, whatever the umask of the build, so that the
# site is the same wherever and by whomever it is built.
set(PROJECT_VERSION ${VERSION})
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(CHMOD ${SITE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
set(modes OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${FILES} DESTINATION ${SITE} FILE_PERMISSIONS ${modes})

# The base64 of the bytes that HEX spells, as a Content-Security-Policy hash is written.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(encoded "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}000000" ${at} 6 group)
    math(EXPR bits "0x${group}")
    math(EXPR bytes "(${length} - ${at}) / 2")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${bits} >> ${shift}) & 63")
      math(EXPR needed "(24 - ${shift} + 5) / 8")
      if(needed GREATER bytes AND shift LESS 18)
        string(APPEND encoded "=")
      else()
        string(SUBSTRING "${alphabet}" ${index} 1 letter)
        string(APPEND encoded "${letter}")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# The page's one style sheet and one inline script, which sets the reader's
# colours before the first paint, are allowed by their digests; nothing else
# inline is.
file(READ ${PAGE_TEMPLATE} page)
function(inline_digest tag out)
  string(FIND "${page}" "<${tag}>" start)
  string(FIND "${page}" "</${tag}>" end REVERSE)
  if(start EQUAL -1 OR end EQUAL -1)
    message(FATAL_ERROR "${PAGE_TEMPLATE} has no <${tag}> element")
  endif()
  string(LENGTH "<${tag}>" tag_length)
  math(EXPR start "${start} + ${tag_length}")
  math(EXPR length "${end} - ${start}")
  string(SUBSTRING "${page}" ${start} ${length} content)
  string(SHA256 digest "${content}")
  hex_to_base64(${digest} digest)
  set(${out} "sha256-${digest}" PARENT_SCOPE)
endfunction()
inline_digest(style style_digest)
inline_digest(script script_digest)
set(CONTENT_SECURITY_POLICY "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' '${script_digest}'; \
style-src '${style_digest}'; img-src 'self' data:; object-src 'none'; base-uri 'none'; \
form-action 'none'")
# What the game is, for the page: the digest of its WebAssembly. A game kept
# over a reload is played again only into the very same game, and a page
# plays only the game it names. And what this release is, for the page and
# its worker alike: the version, the page's template and every other file.
file(SHA256 ${SITE}/rozbitek.wasm GAME_DIGEST)
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(release "${VERSION}\n${page}")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND release "${name} ${digest}\n")
endforeach()
string(SHA256 RELEASE "${release}")
string(SUBSTRING ${RELEASE} 0 16 RELEASE)
# The game's opening and its prompt, as the page's text draws them.
file(READ ${OPENING} opening)
string(JSON OPENING GET "${opening}" paragraph)
string(JSON OPENING_PROMPT GET "${opening}" prompt)
configure_file(${PAGE_TEMPLATE} ${SITE}/index.html @ONLY)

file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(digests "")
set(entries "")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  if(name STREQUAL "index.html")
    set(name "./")
  endif()
  list(APPEND entries "['${name}', '${digest}']")
endforeach()
string(SHA256 SITE_DIGEST "${digests}")
string(SUBSTRING ${SITE_DIGEST} 0 16 SITE_DIGEST)
list(JOIN entries ",\n  " SITE_FILES)
configure_file(${WORKER_TEMPLATE} ${SITE}/sw.js @ONLY)
file(CHMOD ${SITE}/index.html ${SITE}/sw.js PERMISSIONS ${modes})
