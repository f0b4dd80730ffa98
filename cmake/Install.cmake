# Where the game goes when installed, laid out as Debian lays out its games:
# the program in PREFIX/games, the manual page in section 6, compressed, and
# the licence and the changelog under share/doc/rozbitek.
include(GNUInstallDirs)
set(ROZBITEK_INSTALL_GAMESDIR games CACHE PATH "Games (relative to the prefix), as Debian keeps them")

install(TARGETS rozbitek RUNTIME DESTINATION ${ROZBITEK_INSTALL_GAMESDIR})
# A stripped game also leaves out the compiler's notes, as Debian's own are
# (the build id stays, for matching debug symbols).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
    set(games \"${ROZBITEK_INSTALL_GAMESDIR}\")
    cmake_path(ABSOLUTE_PATH games BASE_DIRECTORY \"\${prefix}\" OUTPUT_VARIABLE games)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${games}/rozbitek\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The manual page, its heading naming this release and its date, from the
# changelog; and the changelog itself.
include(${PROJECT_SOURCE_DIR}/cmake/Changelog.cmake)
changelog_date(ROZBITEK_RELEASE_DATE ${PROJECT_SOURCE_DIR} %F)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/rozbitek.6)
file(READ ${PROJECT_SOURCE_DIR}/rozbitek.6 page)
string(REGEX REPLACE "\n\\.TH ROZBITEK 6 [^\n]*"
       "\n.TH ROZBITEK 6 ${ROZBITEK_RELEASE_DATE} \"rozbitek ${PROJECT_VERSION}\" Games" page "${page}")
# Written anew only when it changes, so that nothing is rebuilt for nothing.
file(WRITE ${PROJECT_BINARY_DIR}/docs/rozbitek.6.new "${page}")
configure_file(${PROJECT_BINARY_DIR}/docs/rozbitek.6.new ${PROJECT_BINARY_DIR}/docs/rozbitek.6 COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/docs/changelog COPYONLY)

# Compressed as Debian wants them: the best ratio, and no name or time stamp
# inside, so that the same text always gives the same bytes.
find_program(GZIP gzip REQUIRED)
set(compressed "")
foreach(name rozbitek.6 changelog)
  set(output ${PROJECT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP} -9nc ${PROJECT_BINARY_DIR}/docs/${name} > ${output}
                     DEPENDS ${PROJECT_BINARY_DIR}/docs/${name} VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})

install(FILES ${PROJECT_BINARY_DIR}/rozbitek.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(NOT ROZBITEK_PACKAGE_BUILD)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# On a desktop: an entry among the games of the menu, its icon (the page's
# moon), and what software centres show of the game. From the menu the game
# runs in a terminal window through a launcher, which keeps the window open
# after the game until Enter is pressed; it finds the game beside it, so the
# two move together under any prefix.
# The project has no domain of its own yet: .example is the one reserved for
# that, as in the maintainer's address. The homepage stays even so: Debian 13's
# AppStream warns of a component without one, and lintian with it.
set(ROZBITEK_HOMEPAGE https://rozbitek.example/)
set(ROZBITEK_APPSTREAM_ID example.rozbitek.rozbitek)
set(launcher_dir ${CMAKE_INSTALL_FULL_LIBEXECDIR}/rozbitek)
cmake_path(ABSOLUTE_PATH ROZBITEK_INSTALL_GAMESDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE games_dir)
cmake_path(RELATIVE_PATH games_dir BASE_DIRECTORY ${launcher_dir} OUTPUT_VARIABLE ROZBITEK_GAME_FROM_LAUNCHER)
string(APPEND ROZBITEK_GAME_FROM_LAUNCHER /rozbitek)
set(ROZBITEK_LAUNCHER ${launcher_dir}/zagraj)
set(ROZBITEK_METAINFO ${PROJECT_BINARY_DIR}/${ROZBITEK_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/desktop/zagraj.in ${PROJECT_BINARY_DIR}/zagraj @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/desktop/rozbitek.desktop.in ${PROJECT_BINARY_DIR}/rozbitek.desktop @ONLY)
# Polish and every language of po/LINGUAS, each whole.
set(ROZBITEK_METAINFO_LANGUAGES "")
foreach(language pl ${ROZBITEK_LANGUAGES})
  list(APPEND ROZBITEK_METAINFO_LANGUAGES "    <lang percentage=\"100\">${language}</lang>")
endforeach()
list(JOIN ROZBITEK_METAINFO_LANGUAGES "\n" ROZBITEK_METAINFO_LANGUAGES)
configure_file(${PROJECT_SOURCE_DIR}/desktop/rozbitek.metainfo.xml.in ${ROZBITEK_METAINFO} @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/zagraj DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/rozbitek)
install(FILES ${PROJECT_BINARY_DIR}/rozbitek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/web/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME rozbitek.svg)
install(FILES ${ROZBITEK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
