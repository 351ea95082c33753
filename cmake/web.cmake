# The web page (src/frontend/web, docs/web.md): built with Emscripten in a tree of its own
# beside this one (KORVA_WEB_BUILD, the page in its web/ folder), from this tree's fonts and
# bundled quiz.  Only on request: make web, and make test before the browser test.
find_program(KORVA_EMCMAKE emcmake)
set(KORVA_WEB_BUILD ${CMAKE_BINARY_DIR}-web CACHE PATH "Where make web builds the web page")
if(KORVA_EMCMAKE)
  add_custom_target(korva_web
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/build-web.sh ${CMAKE_BINARY_DIR} ${KORVA_WEB_BUILD}
            $<IF:$<BOOL:${KORVA_WERROR}>,ON,OFF>
    DEPENDS korva_quiz_data korva_platform korva_icons
    COMMENT "Building the web page in ${KORVA_WEB_BUILD}/web"
    VERBATIM)
endif()

# The page in Chromium (tests/web).  It skips when Chromium, node or Emscripten are missing
# (not in CI); the sanitizers' build leaves it out (the page is not built with them).
if(KORVA_TESTS AND NOT KORVA_SANITIZE)
  add_test(NAME frontend.web
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/web-test.sh ${KORVA_WEB_BUILD}/web
            $<TARGET_FILE:korva-sim> $<TARGET_FILE:kvq> $<TARGET_FILE:frame_compare>
            ${KORVA_QUIZ_FILE})
  set_tests_properties(frontend.web PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # The page's data: quiz sources and addresses, the player file's storage and loading, play
  # without the network, the page's words in both languages.
  foreach(name quiz storage offline words)
    add_test(NAME frontend.web.${name}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/web-check.sh chromium web-${name}.mjs ${KORVA_WEB_BUILD}/web
              $<TARGET_FILE:kvq>)
    set_tests_properties(frontend.web.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
  # On an emulated phone (touch, the small screen's layout, the accessible copy), and in Firefox.
  add_test(NAME frontend.web.touch
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/web-check.sh chromium web-touch.mjs ${KORVA_WEB_BUILD}/web
            $<TARGET_FILE:kvq>)
  add_test(NAME frontend.web.firefox
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/web-check.sh firefox web-firefox.mjs ${KORVA_WEB_BUILD}/web
            $<TARGET_FILE:kvq>)
  set_tests_properties(frontend.web.touch frontend.web.firefox PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400)
endif()
