# The layers' include roots.  Each layer's headers are reachable only through a root of its
# own, built here as links to the source folders, so a source of one layer cannot name a
# header of a layer it may not see: the machine sees only itself, the program the machine
# and itself, a front end the machine, its own folders and the program's entry.
# tests/layers/check-layers.sh (a test) names every include a layer's list forbids.
# KORVA_SOURCE_ROOT is the repository (set by a build that is configured elsewhere in it).
if(NOT KORVA_SOURCE_ROOT)
  set(KORVA_SOURCE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
endif()
set(KORVA_ROOTS ${CMAKE_CURRENT_BINARY_DIR}/include-roots)

# korva_include_root(ROOT LINK...): links ROOT/LINK -> src/LINK (a folder or one file).
function(korva_include_root root)
  foreach(link ${ARGN})
    get_filename_component(parent ${KORVA_ROOTS}/${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${KORVA_SOURCE_ROOT}/src/${link} ${KORVA_ROOTS}/${root}/${link} SYMBOLIC)
  endforeach()
endfunction()

set(KORVA_PROGRAM_FOLDERS foundation console sound quiz players stats game frame)
korva_include_root(machine platform)
korva_include_root(program ${KORVA_PROGRAM_FOLDERS})
korva_include_root(entry frame/main_program.h)        # what a front end calls
korva_include_root(quizformat quiz/quiz_format.h      # the quiz file format library,
                   quiz/quiz_source.h quiz/source_text.h)  # and the building of sources
# The quiz libraries' sources, which the program's own folder holds but the program does not
# build into itself.
set(KORVA_QUIZ_LIBRARY_SOURCES quiz_format quiz_source source_text quiz_checks)
list(JOIN KORVA_QUIZ_LIBRARY_SOURCES "|" _korva_quiz_libraries)
set(KORVA_QUIZ_LIBRARY_REGEX "/src/quiz/(${_korva_quiz_libraries})\\.cpp$")
korva_include_root(frontend frontend)

# Headers of the system the program reaches only through the machine: a program source that
# includes one stops the build.  (C headers that the C++ library itself includes, such as
# <unistd.h> or <time.h>, cannot be stopped this way; the layer test names those.)
set(KORVA_NO_OS ${KORVA_ROOTS}/no-os)
foreach(header thread chrono fstream filesystem future mutex condition_variable shared_mutex
               semaphore stop_token barrier latch csignal)
  file(WRITE ${KORVA_NO_OS}/${header}
    "#error \"<${header}>: the program reaches the system only through the machine (src/platform)\"\n")
endforeach()

# Everything of the program, for the tests, benchmarks and fuzz targets that look inside it.
add_library(korva_program_internals INTERFACE)
target_include_directories(korva_program_internals INTERFACE ${KORVA_ROOTS}/program)
