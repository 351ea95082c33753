# The front ends.  Each sees the machine's front-end face, its own folders and the
# program's entry (frame/main_program.h), never the program's headers.

# What the front ends share: running the program, the wall clock, a quiz source built
# before the program starts.
file(GLOB COMMON_SOURCES CONFIGURE_DEPENDS src/frontend/common/*.cpp)
add_library(korva_frontend_common STATIC ${COMMON_SOURCES})
target_include_directories(korva_frontend_common PUBLIC ${KORVA_ROOTS}/frontend)
target_link_libraries(korva_frontend_common PUBLIC korva_program korva_quizsource)

# The headless front end: korva-sim.
file(GLOB HEADLESS_SOURCES CONFIGURE_DEPENDS src/frontend/headless/*.cpp)
list(FILTER HEADLESS_SOURCES EXCLUDE REGEX ".*/sim_main\\.cpp$")
add_library(korva_headless STATIC ${HEADLESS_SOURCES})
target_include_directories(korva_headless PUBLIC ${KORVA_ROOTS}/frontend)
target_link_libraries(korva_headless PUBLIC korva_program korva_frontend_common)
add_executable(korva-sim src/frontend/headless/sim_main.cpp)
target_link_libraries(korva-sim PRIVATE korva_headless)

# The terminal front end: korva-tty.
file(GLOB TTY_SOURCES CONFIGURE_DEPENDS src/frontend/tty/*.cpp)
list(FILTER TTY_SOURCES EXCLUDE REGEX ".*/tty_main\\.cpp$")
add_library(korva_tty STATIC ${TTY_SOURCES})
# libchafa picks the symbol and the colours of each cell that shows graphics.
pkg_check_modules(CHAFA REQUIRED IMPORTED_TARGET chafa)
target_link_libraries(korva_tty PUBLIC korva_frontend_common PRIVATE PkgConfig::CHAFA PNG::PNG)
add_executable(korva-tty src/frontend/tty/tty_main.cpp)
target_link_libraries(korva-tty PRIVATE korva_tty)

# The window front end: korva (the terminal when there is no display).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
file(GLOB SDL_SOURCES CONFIGURE_DEPENDS src/frontend/sdl/*.cpp)
add_library(korva_sdl STATIC ${SDL_SOURCES})
target_link_libraries(korva_sdl PUBLIC korva_frontend_common PkgConfig::SDL2)
# Xlib (which SDL's X11 support brings along) tells whether events wait in its queue.
pkg_check_modules(X11 IMPORTED_TARGET x11)
if(X11_FOUND)
  target_link_libraries(korva_sdl PRIVATE PkgConfig::X11)
  target_compile_definitions(korva_sdl PRIVATE KORVA_HAVE_XLIB=1)
endif()
add_executable(korva src/frontend/main_korva.cpp)
target_link_libraries(korva PRIVATE korva_sdl korva_tty)

if(NOT KORVA_TESTS)
  return()
endif()

# Tools of the front-end tests: a frame comparer and an X client that plays the user.
add_executable(frame_compare tests/frontend/frame_compare.cpp)
target_link_libraries(frame_compare PRIVATE PNG::PNG)
add_executable(pane_compare tests/frontend/pane_compare.cpp)
target_link_libraries(pane_compare PRIVATE PNG::PNG)
if(X11_FOUND)
  add_executable(xpoke tests/frontend/xpoke.cpp)
  target_link_libraries(xpoke PRIVATE PkgConfig::X11)
endif()

# Front-end tests (tests/frontend): the window under Xvfb, the terminal under tmux.  Each
# skips with a message when its tools are missing; scripts/setup.sh installs them.
enable_testing()
add_test(NAME frontend.window
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/window-test.sh $<TARGET_FILE:korva>
          $<TARGET_FILE:korva-sim> $<TARGET_FILE:kvq> ${CMAKE_CURRENT_BINARY_DIR}/xpoke
          $<TARGET_FILE:frame_compare>)
add_test(NAME frontend.terminal
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/terminal-test.sh $<TARGET_FILE:korva-tty>
          $<TARGET_FILE:kvq> $<TARGET_FILE:korva-sim> $<TARGET_FILE:pane_compare>
          ${CMAKE_CURRENT_SOURCE_DIR}/data/quiz.tsv)
add_test(NAME frontend.window_fit
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/window-fit-test.sh $<TARGET_FILE:korva>
          $<TARGET_FILE:korva-sim> $<TARGET_FILE:kvq> ${CMAKE_CURRENT_BINARY_DIR}/xpoke
          $<TARGET_FILE:frame_compare>)
add_test(NAME frontend.file_size_limit
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/file-size-limit-test.sh $<TARGET_FILE:korva-sim>
          $<TARGET_FILE:korva-tty> $<TARGET_FILE:kvq> ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/menu.tsv)
# The terminal in real terminals (xterm, mlterm, kitty) under Xvfb, their pictures compared.
add_test(NAME frontend.real_terminals
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend/real-terminal-test.sh $<TARGET_FILE:korva-tty>
          $<TARGET_FILE:korva-sim> $<TARGET_FILE:kvq> ${CMAKE_CURRENT_BINARY_DIR}/xpoke
          $<TARGET_FILE:frame_compare> ${CMAKE_CURRENT_SOURCE_DIR}/data/quiz.tsv)
set_tests_properties(frontend.window frontend.window_fit frontend.terminal frontend.file_size_limit
  frontend.real_terminals PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
set_tests_properties(frontend.real_terminals PROPERTIES TIMEOUT 400)
set_tests_properties(frontend.window frontend.window_fit frontend.real_terminals PROPERTIES RESOURCE_LOCK xvfb)  # see frontend.window_input
