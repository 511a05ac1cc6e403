// The benchmark program's entry point, shared by every file in this folder.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
