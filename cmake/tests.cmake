find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(korva_tests ${TEST_SOURCES})
target_include_directories(korva_tests PRIVATE tests)
target_link_libraries(korva_tests PRIVATE korva_program_internals)  # the tests look inside the program
target_link_libraries(korva_tests PRIVATE korva_headless GTest::gtest GTest::gtest_main)
target_link_libraries(korva_tests PRIVATE korva_kvq)  # the quiz file tool's tests
target_link_libraries(korva_tests PRIVATE korva_tty)  # the terminal front end's input and cells
target_link_libraries(korva_tests PRIVATE PNG::PNG)  # the kitty images are read back
target_compile_definitions(korva_tests PRIVATE KORVA_QUIZ_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/quiz")
gtest_discover_tests(korva_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The window's input decoding needs an X server: one test that runs it under Xvfb.
add_executable(korva_window_input_test tests/frontend/window_input_test.cpp)
target_link_libraries(korva_window_input_test PRIVATE korva_sdl GTest::gtest GTest::gtest_main)
add_test(NAME frontend.window_input
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/window-input-test.sh $<TARGET_FILE:korva_window_input_test>)
# Tests on an X server take turns (each starts its own Xvfb, but two windows at once would
# compete for the machine and their timings with it).
set_tests_properties(frontend.window_input PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RESOURCE_LOCK xvfb)

# Scenarios: korva-sim scripts with their expected screens (tests/scenarios/*.sim).
file(GLOB SCENARIOS CONFIGURE_DEPENDS tests/scenarios/*.sim)
foreach(scenario ${SCENARIOS})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME scenario.${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/run-scenario.sh $<TARGET_FILE:korva-sim> ${scenario}
            ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(scenario.${name} PROPERTIES TIMEOUT 300)
endforeach()

# A quiz source played from the command line (tests/source).
add_test(NAME frontend.source_quiz
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/source/source-quiz-test.sh $<TARGET_FILE:korva-sim>
          $<TARGET_FILE:korva-tty> $<TARGET_FILE:korva> $<TARGET_FILE:kvq> ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/quiz)
set_tests_properties(frontend.source_quiz PROPERTIES TIMEOUT 120)

# The bundled quiz stays clean: kvq check --strict reports nothing at all, not even a warning.
add_test(NAME data.bundled_quiz_is_clean
  COMMAND sh -c "out=$($<TARGET_FILE:kvq> check --strict \"$1\" 2>&1); status=$?; printf '%s' \"$out\"; [ $status -eq 0 ] && [ -z \"$out\" ]"
          sh ${CMAKE_CURRENT_SOURCE_DIR}/data/quiz.tsv)

# The layers' fence: no source includes or calls what its layer may not (tests/layers).
add_test(NAME layers.fence COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/layers/check-layers.sh ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME layers.fence_names_wrong_includes COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/layers/check-layers-test.sh)
