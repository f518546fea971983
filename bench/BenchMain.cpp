// Google Benchmark reports a benchmark's SkipWithError in its output but still exits 0; a console reporter
// that notes those errors lets the programs fail when one happened, so a broken benchmark fails the run.
#include "bench/BenchMain.h"

#include <exception>
#include <iostream>

namespace bench {

namespace {

class FailureNotingReporter : public benchmark::ConsoleReporter {
public:
    FailureNotingReporter()
        : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred) {
                failed = true;
            }
            runs.push_back(run);
        }
        ConsoleReporter::ReportRuns(reports);
    }

    bool failed = false;
    Runs runs;
};

} // namespace

int RunBenchmarks(int argc, char** argv, const std::function<void(const Runs&)>& summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    FailureNotingReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << argv[0] << ": a benchmark threw: " << error.what() << '\n';
        return 1;
    } catch (...) {
        std::cout.flush();
        std::cerr << argv[0] << ": a benchmark threw\n";
        return 1;
    }
    benchmark::Shutdown();
    if (summary) {
        summary(reporter.runs);
    }
    if (reporter.failed) {
        std::cerr << argv[0] << ": a benchmark reported an error\n";
        return 1;
    }
    return 0;
}

} // namespace bench
