// SPDX-License-Identifier: GPL-3.0-or-later
// `tovakctl list` beside `lsusb`, on the same bus and in one run: each repetition starts one of the programs
// and waits for its end, the two interleaved so that a drift of the machine falls on both alike. The report
// ends with the ratio of the medians (tovakctl / lsusb); the benchmark fails when it is above 1.5, or when the
// bus carries the drive (then the case measured is not the one the target is about).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchArguments.h"

extern char** environ;

namespace {

constexpr double kAllowedRatio = 1.5;

struct Program {
    std::string name;
    std::vector<std::string> argv;
    // lsusb ends with status 1 on a computer without a USB bus, having looked all the same.
    bool anyStatus = false;
};

const std::vector<std::string> kDefaultFlags = {
    "--benchmark_repetitions=200",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
};

// Starts the program with its output thrown away (or kept in `output`) and waits for it; false when it could not
// start or, unless any status will do, did not end with status 0.
bool RunOnce(const Program& program, std::string* output = nullptr) {
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr && ::pipe(pipeEnds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    for (const auto& argument : program.argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, arguments.front(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr && pipeEnds[1] >= 0) {
        ::close(pipeEnds[1]);
        char chunk[4096];
        ssize_t count = 0;
        while ((count = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
            output->append(chunk, static_cast<std::size_t>(count));
        }
        ::close(pipeEnds[0]);
    }
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && (program.anyStatus || WEXITSTATUS(status) == 0);
}

void TimeRun(benchmark::State& state, const Program& program) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunOnce(program)) {
            state.SkipWithError((program.argv.front() + " did not run to its end").c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

class MedianRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> Median(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    const Program tovakctl{"tovakctl_list", {TOVAKCTL_PROGRAM, "list"}};
    const Program lsusb{"lsusb", {"lsusb"}, true};
    // Warm the caches, and make sure of the case: both run, and tovakctl finds no drive.
    std::string listed;
    if (!RunOnce(tovakctl, &listed) || !RunOnce(lsusb)) {
        std::fprintf(stderr,
                     "bench_ctl_list: tovakctl list or lsusb does not run (bench/ctl_list/run.sh installs lsusb)\n");
        return 1;
    }
    if (!listed.empty()) {
        std::fprintf(stderr, "bench_ctl_list: the bus carries a drive; the target is about a bus without it\n");
        return 1;
    }
    if (!bench_support::InitializeWithDefaults(kDefaultFlags, std::vector<char*>(argv, argv + argc))) {
        return 2;
    }
    for (const auto* program : {&tovakctl, &lsusb}) {
        benchmark::RegisterBenchmark(program->name.c_str(), TimeRun, *program)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const auto ours = recorder.Median(tovakctl.name);
    const auto theirs = recorder.Median(lsusb.name);
    if (!ours || !theirs) {
        return 1;
    }
    const double ratio = *ours / *theirs;
    std::printf("ratio tovakctl list / lsusb %.2f  (medians: %.2f ms, %.2f ms; allowed %.1f)\n",
                ratio,
                *ours,
                *theirs,
                kAllowedRatio);
    return ratio <= kAllowedRatio ? 0 : 1;
}
