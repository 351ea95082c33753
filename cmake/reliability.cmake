# Reliability: crash safety of the player data file and the long soak (tests/reliability,
# docs/reliability.md).  The helpers are built with everything else; the quick variants run
# with the tests under the label "reliability", the full runs by hand.
add_executable(korva-save-driver tests/reliability/save_driver.cpp)
target_link_libraries(korva-save-driver PRIVATE korva_headless korva_program_internals)
add_executable(korva-player-check tests/reliability/player_check.cpp)
# Preloaded into korva-sim by korva-player-check --watch; never instrumented itself.
add_library(korva_save_sync SHARED tests/reliability/save_sync.c)
target_compile_options(korva_save_sync PRIVATE -fno-sanitize=all)
target_link_options(korva_save_sync PRIVATE -fno-sanitize=all)
target_link_libraries(korva_save_sync PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(korva-player-check korva_save_sync)

add_test(NAME reliability.crash_quick
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/reliability/crash-trials.sh --quick ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME reliability.soak_quick
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/reliability/soak.sh --games 25 --seed 1 ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(reliability.crash_quick reliability.soak_quick PROPERTIES
  LABELS reliability TIMEOUT 120 SKIP_RETURN_CODE 77)
