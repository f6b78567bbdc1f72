// SPDX-License-Identifier: GPL-3.0-or-later
// Time of the media scan over the machine's whole device tree, looking for a drive that is not there, so
// that it walks every directory, and time of a bare walk of the same directories: each directory opened
// relative to its parent, listed, and its subdirectories (by the kinds the listing gives, links never
// followed) walked in turn. Then the ratio scan / walk, from the medians of repetitions run in shuffled
// order, so that a drift of the machine falls on both alike.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BuildConstants.h"
#include "bench/support/BenchArguments.h"
#include "device/IORegistry.h"
#include "platform/linux/SysfsRegistry.h"

namespace {

constexpr const char* kScanName = "MediaScan/scan";
constexpr const char* kWalkName = "MediaScan/bare_walk";
constexpr char kRootFlag[] = "--root=";

std::string gRoot = "/sys/devices";

// A serial number and a place on the bus that no device has: the scan walks the whole tree.
constexpr char kAbsentSerial[] = "NO SUCH DRIVE";
const platform::UsbLocation kAbsentLocation{255, "15.15.15"};

// Walks the directory open as `fd` and closes it; returns how many directories it held, itself included.
std::int64_t WalkOpened(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return 0;
    }
    std::int64_t directories = 1;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            directories += WalkOpened(child);
        }
    }
    ::closedir(dir);
    return directories;
}

std::int64_t BareWalk(const std::string& root) {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? 0 : WalkOpened(fd);
}

void Scan(benchmark::State& state) {
    const platform::SysfsRegistry registry(gRoot);
    for (auto _ : state) {
        const bool found =
            GetBsdNameList(registry, build::kVendorId, build::kProductId, kAbsentSerial, kAbsentLocation, 0);
        benchmark::DoNotOptimize(found);
    }
}

void Walk(benchmark::State& state) {
    std::int64_t directories = 0;
    for (auto _ : state) {
        directories = BareWalk(gRoot);
        benchmark::DoNotOptimize(directories);
    }
    state.counters["directories"] = static_cast<double>(directories);
}

// The console report, remembering each benchmark's real time per run: the median of the repetitions when
// there are several (whether or not their single runs are reported), else the mean.
class TimeRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            Figures& figures = figures_[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                figures.median = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration) {
                figures.sum += run.GetAdjustedRealTime();
                ++figures.count;
            }
        }
    }

    // Real time per run in the report's unit, or 0 when the benchmark did not run (filtered out).
    double RealTime(const std::string& function) const {
        const auto found = figures_.find(function);
        if (found == figures_.end()) {
            return 0.0;
        }
        const Figures& figures = found->second;
        if (figures.median > 0) {
            return figures.median;
        }
        return figures.count > 0 ? figures.sum / figures.count : 0.0;
    }

private:
    struct Figures {
        double median = 0;
        double sum = 0;
        int count = 0;
    };
    std::map<std::string, Figures> figures_;
};

// Defaults that the command line may override.
const std::vector<std::string> kDefaultFlags = {
    "--benchmark_repetitions=9",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
    "--benchmark_time_unit=ms",
};

// The command line without --root, which names the tree to scan.
std::vector<char*> TakeRootFlag(int argc, char** argv) {
    std::vector<char*> arguments = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kRootFlag, sizeof kRootFlag - 1) == 0) {
            gRoot = argv[i] + sizeof kRootFlag - 1;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench_support::InitializeWithDefaults(kDefaultFlags, TakeRootFlag(argc, argv))) {
        return 1;
    }
    benchmark::RegisterBenchmark(kScanName, Scan);
    benchmark::RegisterBenchmark(kWalkName, Walk);
    TimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const double scan = recorder.RealTime(kScanName);
    const double walk = recorder.RealTime(kWalkName);
    if (scan > 0 && walk > 0) {
        std::printf("root: %s\nratio scan / bare walk: %.2f  (scan %.2f ms, walk %.2f ms; goal <= 1.30)\n",
                    gRoot.c_str(),
                    scan / walk,
                    scan,
                    walk);
    }
    return 0;
}
