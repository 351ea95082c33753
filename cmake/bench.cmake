# Benchmarks (not run by the tests); see docs/benchmarks.md.
add_executable(korva-bench-countdown bench/countdown_bench.cpp)
target_link_libraries(korva-bench-countdown PRIVATE korva_headless korva_program_internals)
add_executable(korva-bench-startup bench/startup_bench.cpp)
add_executable(korva-bench-tty-latency bench/tty_latency_bench.cpp)
target_link_libraries(korva-bench-tty-latency PRIVATE util)
