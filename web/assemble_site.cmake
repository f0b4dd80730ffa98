# Lays out the site in SITE: the FILES given side by side; for each of
# LANGUAGES, its page and manifest from PAGES/CODE (po/catalogue.py's), with
# the game's opening in that language (OPENINGS/opening-CODE.json,
# opening.mjs's), Polish at the top and every other language in a folder of
# its code; and the service worker from WORKER_TEMPLATE, which names this
# VERSION and the digest of every other file. Every file is readable by all
# and writable by the owner alone, whatever the umask of the build, so that
# the site is the same wherever and by whomever it is built.
set(PROJECT_VERSION ${VERSION})
file(REMOVE_RECURSE ${SITE})
set(folder_modes OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(modes OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY ${SITE})
file(CHMOD ${SITE} PERMISSIONS ${folder_modes})
file(COPY ${FILES} DESTINATION ${SITE} FILE_PERMISSIONS ${modes})

# Where a language's page lies in the site.
function(page_folder language out)
  if(language STREQUAL "pl")
    set(${out} ${SITE} PARENT_SCOPE)
  else()
    set(${out} ${SITE}/${language} PARENT_SCOPE)
  endif()
endfunction()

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

# A page's one style sheet and one inline script, which sets the reader's
# colours before the first paint, are allowed by their digests; nothing else
# inline is (the block of a page's words is data, never run).
function(inline_digest page tag out)
  string(FIND "${page}" "<${tag}>" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "a page has no <${tag}> element")
  endif()
  string(LENGTH "<${tag}>" tag_length)
  math(EXPR start "${start} + ${tag_length}")
  string(SUBSTRING "${page}" ${start} -1 rest)
  string(FIND "${rest}" "</${tag}>" length)
  string(SUBSTRING "${rest}" 0 ${length} content)
  string(SHA256 digest "${content}")
  hex_to_base64(${digest} digest)
  set(${out} "sha256-${digest}" PARENT_SCOPE)
endfunction()

# What the game is, for the page: the digest of its WebAssembly. A game kept
# over a reload is played again only into the very same game, and a page
# plays only the game it names. And what this release is, for the pages and
# their worker alike: the version, every page's template and every other file.
file(SHA256 ${SITE}/rozbitek.wasm GAME_DIGEST)
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(release "${VERSION}\n")
foreach(language IN LISTS LANGUAGES)
  file(READ ${PAGES}/${language}/index.html.in page)
  file(READ ${PAGES}/${language}/manifest.webmanifest.in manifest)
  string(APPEND release "${language}\n${page}${manifest}")
endforeach()
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND release "${name} ${digest}\n")
endforeach()
string(SHA256 RELEASE "${release}")
string(SUBSTRING ${RELEASE} 0 16 RELEASE)

foreach(language IN LISTS LANGUAGES)
  page_folder(${language} folder)
  file(MAKE_DIRECTORY ${folder})
  file(CHMOD ${folder} PERMISSIONS ${folder_modes})
  file(READ ${PAGES}/${language}/index.html.in page)
  inline_digest("${page}" style style_digest)
  inline_digest("${page}" script script_digest)
  set(CONTENT_SECURITY_POLICY "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' '${script_digest}'; \
style-src '${style_digest}'; img-src 'self' data:; object-src 'none'; base-uri 'none'; \
form-action 'none'")
  # The game's opening and its prompt, as the page's text draws them, and
  # its answers to the first replies a player may send.
  file(READ ${OPENINGS}/opening-${language}.json opening)
  string(JSON OPENING GET "${opening}" paragraph)
  string(JSON OPENING_PROMPT GET "${opening}" prompt)
  string(JSON ANSWERS_AHEAD GET "${opening}" ahead)
  configure_file(${PAGES}/${language}/index.html.in ${folder}/index.html @ONLY)
  configure_file(${PAGES}/${language}/manifest.webmanifest.in ${folder}/manifest.webmanifest @ONLY)
  file(CHMOD ${folder}/index.html ${folder}/manifest.webmanifest PERMISSIONS ${modes})
endforeach()

# Every file of every page, a page known by its folder ('./', 'en/').
file(GLOB_RECURSE names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(digests "")
set(entries "")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  if(name MATCHES "^(.*/)?index\\.html$")
    set(name "${CMAKE_MATCH_1}")
    if(name STREQUAL "")
      set(name "./")
    endif()
  endif()
  list(APPEND entries "['${name}', '${digest}']")
endforeach()
string(SHA256 SITE_DIGEST "${digests}")
string(SUBSTRING ${SITE_DIGEST} 0 16 SITE_DIGEST)
list(JOIN entries ",\n  " SITE_FILES)
configure_file(${WORKER_TEMPLATE} ${SITE}/sw.js @ONLY)
file(CHMOD ${SITE}/sw.js PERMISSIONS ${modes})
