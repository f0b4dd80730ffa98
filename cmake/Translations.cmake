# The game's texts in every language of po/LINGUAS, compiled into the game:
# po/catalogue.py holds each translation to the template (po/rozbitek.pot)
# and to msgfmt --check, and writes catalogue.h, which the game includes. A
# translation with a text missing, untranslated or fuzzy stops the build and
# names it. Nothing is read at run time: the game needs no file, and the
# WebAssembly builds have none.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(MSGFMT msgfmt)
if(NOT MSGFMT)
  message(FATAL_ERROR "msgfmt is missing, to check the translations in po/: "
                      "scripts/install-deps play installs it (Debian's gettext)")
endif()

set(ROZBITEK_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ROZBITEK_PO_DIR}/LINGUAS)
file(STRINGS ${ROZBITEK_PO_DIR}/LINGUAS ROZBITEK_LANGUAGES REGEX "^[^#]")
list(TRANSFORM ROZBITEK_LANGUAGES STRIP)
set(game_translations ${ROZBITEK_LANGUAGES})
list(TRANSFORM game_translations PREPEND ${ROZBITEK_PO_DIR}/)
list(TRANSFORM game_translations APPEND .po)

set(catalogue_dir ${PROJECT_BINARY_DIR}/catalogue)
set(ROZBITEK_CATALOGUE ${catalogue_dir}/catalogue.h)
add_custom_command(OUTPUT ${ROZBITEK_CATALOGUE}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${catalogue_dir}
                   COMMAND ${CMAKE_COMMAND} -E env MSGFMT=${MSGFMT}
                           ${Python3_EXECUTABLE} -B ${ROZBITEK_PO_DIR}/catalogue.py game
                           ${ROZBITEK_PO_DIR}/rozbitek.pot ${ROZBITEK_CATALOGUE} ${game_translations}
                   DEPENDS ${ROZBITEK_PO_DIR}/catalogue.py ${ROZBITEK_PO_DIR}/rozbitek.pot ${game_translations}
                   COMMENT "Checking the translations in po/ and compiling them into the game"
                   VERBATIM)
# For what reads the sources without building them (the linters).
add_custom_target(catalogue DEPENDS ${ROZBITEK_CATALOGUE})
