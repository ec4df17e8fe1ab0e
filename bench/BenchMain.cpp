// The benchmark program's main: the benchmarks, then the framework's shutdown while
// everything it deletes still exists.
#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ravo::bench::shutdownFramework();
    return 0;
}
