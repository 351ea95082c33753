# Installing the game: programs, the bundled quiz, manual pages, desktop entry, icon and
# metadata in the places GNUInstallDirs names (CMAKE_INSTALL_PREFIX, DESTDIR honoured),
# and the Debian package CPack makes of them.
include(GNUInstallDirs)

set(KORVA_APP_ID "io.github.korva.Korva" CACHE STRING "Desktop and AppStream id of the game")
# The game's programs and its quiz tool: bin by default; a distribution's package may want
# games (Debian's /usr/games).
set(KORVA_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the programs go")
if(KORVA_INSTALL_GAMESDIR STREQUAL CMAKE_INSTALL_BINDIR)
  set(KORVA_EXEC korva)
else()
  set(KORVA_EXEC ${CMAKE_INSTALL_PREFIX}/${KORVA_INSTALL_GAMESDIR}/korva)
endif()

# The installed quiz's directory, compiled into the machine's path questions.
set(KORVA_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/korva")
set_property(SOURCE src/platform/host_paths.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "KORVA_DATA_DIR=\"${KORVA_DATA_DIR}\"")

# The icon, drawn by the game's machine at build time.
add_library(korva_icon STATIC src/frontend/icon/icon.cpp)
target_include_directories(korva_icon PUBLIC ${KORVA_ROOTS}/frontend)
target_link_libraries(korva_icon PUBLIC korva_platform)
target_link_libraries(korva_sdl PRIVATE korva_icon)
add_executable(korva-icon tools/icon/icon_main.cpp)
target_link_libraries(korva-icon PRIVATE korva_icon)
set(KORVA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KORVA_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(_korva_icon_files ${KORVA_ICON_DIR}/korva.svg)
foreach(size ${KORVA_ICON_SIZES})
  list(APPEND _korva_icon_files ${KORVA_ICON_DIR}/korva-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${_korva_icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVA_ICON_DIR}
  COMMAND korva-icon ${KORVA_ICON_DIR}
  DEPENDS korva-icon
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(korva_icons ALL DEPENDS ${_korva_icon_files})

configure_file(data/desktop/korva.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/desktop/${KORVA_APP_ID}.desktop @ONLY)
configure_file(data/desktop/korva.metainfo.xml.in
  ${CMAKE_CURRENT_BINARY_DIR}/desktop/${KORVA_APP_ID}.metainfo.xml @ONLY)

# Manual pages and the changelog compressed as Debian wants them (gzip -n: no time stamp).
find_program(KORVA_GZIP gzip REQUIRED)
set(_korva_gz)
foreach(page docs/korva.6 docs/korva-sim.6 docs/kvq.1)
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND sh -c "${KORVA_GZIP} -9n < \"$1\" > \"$2\"" sh ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page} VERBATIM)
  list(APPEND _korva_gz ${out})
endforeach()
configure_file(data/desktop/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
set(_korva_changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${_korva_changelog}
  COMMAND sh -c "${KORVA_GZIP} -9n < \"$1\" > \"$2\"" sh ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog ${_korva_changelog}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(korva_docs ALL DEPENDS ${_korva_gz} ${_korva_changelog})

# What the game needs to be played, and nothing of the tests: `make run` builds this.
add_custom_target(korva_game DEPENDS korva korva-tty korva-sim kvq korva_quiz_data korva_icons korva_docs)

# Before any file: the directories the install is about to make, for the uninstall.
set(_korva_install_directories ${KORVA_INSTALL_GAMESDIR} ${CMAKE_INSTALL_DATADIR}/korva
  ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/applications
  ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${CMAKE_INSTALL_DOCDIR})
foreach(size ${KORVA_ICON_SIZES})
  list(APPEND _korva_install_directories ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "set(KORVA_INSTALL_DIRECTORIES \"${_korva_install_directories}\")
  set(KORVA_CREATED_LIST \"${CMAKE_CURRENT_BINARY_DIR}/install_created_directories.txt\")")
install(SCRIPT cmake/record-directories.cmake)

install(TARGETS korva korva-tty korva-sim kvq RUNTIME DESTINATION ${KORVA_INSTALL_GAMESDIR})
install(FILES ${KORVA_QUIZ_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/korva)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/korva.6.gz ${CMAKE_CURRENT_BINARY_DIR}/man/korva-sim.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/kvq.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# korva-tty is described on korva's page.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
file(CREATE_LINK korva.6.gz ${CMAKE_CURRENT_BINARY_DIR}/man/korva-tty.6.gz SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/korva-tty.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/desktop/${KORVA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/desktop/${KORVA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${KORVA_ICON_SIZES})
  install(FILES ${KORVA_ICON_DIR}/korva-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${KORVA_APP_ID}.png)
endforeach()
install(FILES ${KORVA_ICON_DIR}/korva.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KORVA_APP_ID}.svg)
install(FILES data/desktop/copyright ${_korva_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- The Debian package (cpack -G DEB, or make package in the build directory) ----------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KORVA maintainers <maintainers@users.noreply.c-seed-24b2e6f1.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese quiz game of the PC-98")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_SOURCE_DIR}/data/desktop/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# `cmake --build BUILD --target uninstall` removes what the last install wrote.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DKORVA_MANIFEST=${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the installed files")
