// The benchmark programs' shared main: runs the benchmarks the command line selects, prints them to the
// console, and turns an error reported by a benchmark or an exception escaping one into a failed exit.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace bench {

using Runs = std::vector<benchmark::BenchmarkReporter::Run>;

// Returns the program's exit status: 0 when every selected benchmark ran without error, 1 when one
// called state.SkipWithError or threw, or for an unknown flag. `summary`, when given, sees every run once
// all have finished, to print lines that compare them.
int RunBenchmarks(int argc, char** argv, const std::function<void(const Runs&)>& summary = {});

} // namespace bench
