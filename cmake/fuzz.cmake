# Fuzz targets, one for every reader of outside input (clang's libFuzzer with AddressSanitizer
# and UBSan).  Build in a build directory of their own:
#   cmake -S . -B build-fuzz -DKORVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
#   cmake --build build-fuzz --target korva_fuzz
# Seed corpora: fuzz/corpus/<target>/; scripts/fuzz-replay.sh replays them, docs/reliability.md
# has the runs.
option(KORVA_FUZZ "Build the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan)" OFF)
if(KORVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVA_FUZZ needs clang (set CMAKE_CXX_COMPILER=clang++)")
  endif()
  set(KORVA_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

  # The code under test is instrumented for coverage and the sanitizers; whatever links it
  # gets the sanitizer runtime.
  foreach(library korva_platform korva_quizformat korva_program korva_kvq korva_headless)
    target_compile_options(${library} PRIVATE ${KORVA_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
  endforeach()

  # korva_fuzz_target(NAME LIBRARY...): fuzz/NAME_fuzz.cpp as NAME_fuzz.
  function(korva_fuzz_target name)
    add_executable(${name}_fuzz fuzz/${name}_fuzz.cpp)
    target_compile_options(${name}_fuzz PRIVATE ${KORVA_FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzz PRIVATE ${ARGN} korva_program_internals)
    set_property(GLOBAL APPEND PROPERTY KORVA_FUZZ_TARGETS ${name}_fuzz)
  endfunction()

  korva_fuzz_target(quiz_reader korva_program korva_kvq)  # start-up checks, genre table, draws
  korva_fuzz_target(player_file korva_program)            # the player data file and its screens
  korva_fuzz_target(command_line korva_program)           # command tail and NextArgument
  korva_fuzz_target(kvq_source korva_kvq)                 # kvq's source reader, build and dump
  korva_fuzz_target(sim_script korva_headless)            # korva-sim's script reader

  get_property(targets GLOBAL PROPERTY KORVA_FUZZ_TARGETS)
  add_custom_target(korva_fuzz DEPENDS ${targets})
endif()
