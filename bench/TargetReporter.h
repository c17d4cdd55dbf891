#pragma once
// The console table of a benchmark program, plus the two things a reader of
// the table would otherwise have to work out: whether the run proves anything
// (some benchmark ran and none failed), and which targets were met and which
// missed. A miss is reported, not turned into a failure: the targets hold for
// full runs on a quiet machine, and smoke runs time small work on a busy one.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class TargetReporter : public benchmark::ConsoleReporter {
public:
    // Tabular: the counters as columns, one header per set of counters.
    explicit TargetReporter(bool tabular)
        : ConsoleReporter(static_cast<OutputOptions>((isatty(STDOUT_FILENO) ? OO_Color : OO_None) |
                                                     (tabular ? OO_Tabular : OO_None))) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            ++runs_;
            const bool failed = Failed(run);
            failed_ = failed_ || failed;
            // With repetitions the median, reported after the single runs, wins.
            if (failed || !(run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) continue;
            Figures& figures = figures_[Name(run)];
            // CPU time, as the machines we measure on are shared.
            figures.cpuTime = run.GetAdjustedCPUTime();
            figures.realTime = run.GetAdjustedRealTime();
            for (const auto& [counter, value] : run.counters) figures.counters[counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The CPU time of benchmark `name` (its name and arguments, as in
    // "FramePeriod/display:1") over that of `denominator`, at most `limit`.
    void CpuTimeRatioAtMost(const std::string& name, const std::string& denominator, double limit) {
        const auto a = figures_.find(name), b = figures_.find(denominator);
        const std::string what = "CPU time " + name + " / " + denominator;
        if (a == figures_.end() || b == figures_.end() || b->second.cpuTime <= 0) return NotMeasured(what, limit);
        AtMost(what, a->second.cpuTime / b->second.cpuTime, limit);
    }

    // The wall-clock time of benchmark `name`, in its own time unit, at most
    // `limit`: for work that waits on the disk as well as the processor.
    void RealTimeAtMost(const std::string& name, double limit) {
        const std::string what = "real time " + name;
        const auto figures = figures_.find(name);
        if (figures == figures_.end()) return NotMeasured(what, limit);
        AtMost(what, figures->second.realTime, limit);
    }

    // Counter `counter` of benchmark `name`, at most `limit`.
    void CounterAtMost(const std::string& name, const std::string& counter, double limit) {
        const std::string what = name + " " + counter;
        const auto figures = figures_.find(name);
        if (figures == figures_.end()) return NotMeasured(what, limit);
        const auto value = figures->second.counters.find(counter);
        if (value == figures->second.counters.end()) return NotMeasured(what, limit);
        AtMost(what, value->second, limit);
    }

    // Prints the count of targets met and missed; the exit code of the
    // program: 1 when no benchmark ran (a filter that matches nothing) or one
    // failed (skipped with an error), else 0.
    int Finish() {
        std::ostream& out = GetOutputStream();
        out << "targets: " << met_ << " met, " << missed_ << " missed, " << notMeasured_ << " not measured\n";
        if (runs_ == 0) GetErrorStream() << "no benchmark ran\n";
        if (failed_) GetErrorStream() << "a benchmark failed\n";
        out.flush();
        return runs_ > 0 && !failed_ ? 0 : 1;
    }

private:
    struct Figures {
        double cpuTime = 0;
        double realTime = 0;
        std::map<std::string, double> counters;
    };

    static std::string Name(const Run& run) {
        return run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    }

    // Benchmark 1.8 replaced Run::error_occurred by Run::skipped; our
    // benchmarks skip only with an error, so any skip is a failed run.
    template <class R>
    static bool Failed(const R& run) {
        if constexpr (requires { run.error_occurred; }) return run.error_occurred;
        else return run.skipped != decltype(run.skipped){};
    }

    void AtMost(const std::string& what, double value, double limit) {
        const bool met = value <= limit;
        ++(met ? met_ : missed_);
        char line[512];
        std::snprintf(line, sizeof line, "target: %s = %.3g (at most %g): %s\n", what.c_str(), value, limit,
                      met ? "met" : "MISSED");
        GetOutputStream() << line;
    }

    void NotMeasured(const std::string& what, double limit) {
        ++notMeasured_;
        GetOutputStream() << "target: " << what << " (at most " << limit << "): not measured\n";
    }

    std::map<std::string, Figures> figures_;
    int runs_ = 0;
    bool failed_ = false;
    int met_ = 0, missed_ = 0, notMeasured_ = 0;
};

}  // namespace bench
