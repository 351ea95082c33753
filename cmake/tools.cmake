# Tools for quiz authors.

# kvq: builds, checks and dumps quiz data files (docs/quiz-format.md).
add_library(korva_kvq STATIC tools/kvq/kvq.cpp)
target_include_directories(korva_kvq PUBLIC tools)
target_link_libraries(korva_kvq PUBLIC korva_quizsource)
add_executable(kvq tools/kvq/main.cpp)
target_link_libraries(kvq PRIVATE korva_kvq)
