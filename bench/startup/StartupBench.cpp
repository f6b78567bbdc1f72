// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time of the application beside a bare Qt Widgets program that shows one window: from process start
// to the first window painted, then the ratio of the medians (ours / bare) for each case. The cases: the
// application with one locked simulated drive (--simulate on a folder that the benchmark makes with tovak-sim)
// and with no drive (the USB path, no drive attached), each on Qt's offscreen platform and, when DISPLAY is
// set (run the benchmark under xvfb-run -a), on X; the bare program is timed on both platforms as their peer.
//
// Each repetition is one start: the program is spawned with TOVAK_EXIT_ON_FIRST_SHOW=1, which makes it end
// with status 0 right after its first paint, and waited for. Before timing, each program is started once to
// warm the caches (its messages shown), and once without the exit to check that it stays up by itself, so
// that a program that ends early is never timed as one that showed a window. Without a session's runtime
// folder (XDG_RUNTIME_DIR), the programs get one in memory, as a desktop session gives them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "bench/support/BenchArguments.h"

extern char** environ;

namespace {

constexpr const char* kTovakProgram = TOVAK_PROGRAM;
constexpr const char* kSimProgram = TOVAK_SIM_PROGRAM;
constexpr const char* kBareProgram = BARE_PROGRAM;

// A program to start, with its arguments, on a Qt platform ("offscreen", "xcb").
struct Program {
    std::string name;  // the benchmark's
    std::string path;
    std::vector<std::string> arguments;
    std::string platform;
    std::vector<std::string> environment;  // entries added to the benchmark's own
};

// Defaults that the command line may override: one start per repetition, the two programs' starts
// interleaved so that a drift of the machine falls on both alike.
const std::vector<std::string> kDefaultFlags = {
    "--benchmark_repetitions=60",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
};

// A start that has not shown a window by then has failed.
constexpr std::chrono::seconds kStartLimit{20};
// How long a program started without the exit must stay up.
constexpr std::chrono::seconds kStayUp{2};

enum class Exit { kOnFirstShow, kNever };
enum class Output { kShown, kDiscarded };

// The benchmark's own environment, with the program's platform and, when asked, the exit on the first show.
class ChildEnvironment {
public:
    ChildEnvironment(const Program& program, Exit exit) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("TOVAK_EXIT_ON_FIRST_SHOW=")) {
                entries_.emplace_back(text);
            }
        }
        entries_.insert(entries_.end(), program.environment.begin(), program.environment.end());
        entries_.emplace_back("QT_QPA_PLATFORM=" + program.platform);
        if (exit == Exit::kOnFirstShow) {
            entries_.emplace_back("TOVAK_EXIT_ON_FIRST_SHOW=1");
        }
        for (std::string& entry : entries_) {
            pointers_.push_back(entry.data());
        }
        pointers_.push_back(nullptr);
    }

    char** Pointers() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// A started program, watched through its pidfd; killed and reaped if it is dropped still running.
class Child {
public:
    Child(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    ~Child() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        ::close(pidfd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status once the program has ended, or nothing when it is still running after `limit`.
    std::optional<int> WaitFor(std::chrono::milliseconds limit) {
        pollfd watch = {pidfd_, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&watch, 1, static_cast<int>(limit.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            return std::nullopt;
        }
        return Reap();
    }

    // The processor time, user and system, that the program used; valid once it has ended.
    double CpuSeconds() const { return Seconds(usage_.ru_utime) + Seconds(usage_.ru_stime); }

private:
    static double Seconds(const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    }

    int Reap() {
        int status = 0;
        while (::wait4(pid_, &status, 0, &usage_) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }

    pid_t pid_;
    int pidfd_;
    bool reaped_ = false;
    rusage usage_ = {};
};

// Starts `program` with its arguments into `child`; the error text when it cannot be started.
std::optional<std::string> Spawn(const Program& program, Exit exit, Output output, std::optional<Child>& child) {
    ChildEnvironment environment(program, exit);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::kDiscarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> arguments = {const_cast<char*>(program.path.c_str())};
    for (const std::string& argument : program.arguments) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t pid = 0;
    const int failure =
        ::posix_spawn(&pid, program.path.c_str(), &actions, nullptr, arguments.data(), environment.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        return "cannot start " + program.name + ": " + std::strerror(failure);
    }
    // The system call itself: Debian 12's <sys/pidfd.h> declares its wrapper without C linkage.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        const std::string reason = std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return "cannot watch " + program.name + ": " + reason;
    }
    child.emplace(pid, pidfd);
    return std::nullopt;
}

std::string DescribeEnd(const Program& program, int status) {
    if (WIFSIGNALED(status)) {
        return program.name + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return program.name + " ended with status " + std::to_string(WEXITSTATUS(status));
}

struct StartTime {
    double seconds = 0;
    double cpuSeconds = 0;
    std::string failure;  // empty on success
};

// Time from just before the spawn to the program's end at its first show.
StartTime TimeStartToFirstShow(const Program& program, Output output) {
    std::optional<Child> child;
    const auto start = std::chrono::steady_clock::now();
    if (auto failure = Spawn(program, Exit::kOnFirstShow, output, child)) {
        return {0, 0, *failure};
    }
    const std::optional<int> status = child->WaitFor(kStartLimit);
    const auto end = std::chrono::steady_clock::now();
    if (!status) {
        return {0, 0, program.name + " showed no window within " + std::to_string(kStartLimit.count()) + " s"};
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return {0, 0, DescribeEnd(program, *status)};
    }
    return {std::chrono::duration<double>(end - start).count(), child->CpuSeconds(), {}};
}

// Without the exit on the first show, the program must still be running after a while: it has a window open.
std::optional<std::string> CheckStaysUp(const Program& program) {
    std::optional<Child> child;
    if (auto failure = Spawn(program, Exit::kNever, Output::kDiscarded, child)) {
        return failure;
    }
    if (const std::optional<int> status = child->WaitFor(kStayUp)) {
        return DescribeEnd(program, *status) + " by itself, without showing a window";
    }
    return std::nullopt;
}

// A first start, which warms the caches and shows the program's messages, then the check that it stays up.
std::optional<std::string> CheckProgram(const Program& program) {
    const StartTime first = TimeStartToFirstShow(program, Output::kShown);
    if (!first.failure.empty()) {
        return first.failure;
    }
    return CheckStaysUp(program);
}

bool CheckPrograms(const std::vector<Program>& programs) {
    for (const Program& program : programs) {
        if (const std::optional<std::string> failure = CheckProgram(program)) {
            std::fprintf(stderr, "bench_startup: %s\n", failure->c_str());
            return false;
        }
    }
    return true;
}

// The time column is the wall time of a start; the counter child_cpu_ms the program's own processor time
// (the CPU column is the benchmark's, which only waits).
void TimeStartUp(benchmark::State& state, const Program& program) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        const StartTime time = TimeStartToFirstShow(program, Output::kDiscarded);
        if (!time.failure.empty()) {
            state.SkipWithError(time.failure.c_str());
            break;
        }
        state.SetIterationTime(time.seconds);
        cpuSeconds += time.cpuSeconds;
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

// A folder of simulated drives with one locked drive in it, made by tovak-sim, removed when dropped.
class SimulatedDrives {
public:
    SimulatedDrives() {
        char pattern[] = "/tmp/tovak-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::perror("bench_startup: cannot make a folder for the simulated drive");
            return;
        }
        folder_ = pattern;
        const std::string drives = (folder_ / "drives").string();
        const std::string command =
            std::string(kSimProgram) + " '" + drives + "' create one-password --password secret";
        if (std::system(command.c_str()) == 0) {
            drives_ = drives;
        }
    }
    ~SimulatedDrives() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SimulatedDrives(const SimulatedDrives&) = delete;
    SimulatedDrives& operator=(const SimulatedDrives&) = delete;

    // The folder for --simulate, or nothing when it could not be made.
    const std::optional<std::string>& Drives() const { return drives_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> drives_;
};

// A login session gives every program a runtime folder in memory (XDG_RUNTIME_DIR, /run/user/<uid>), where
// the application keeps its single-instance lock and socket. Without one, Qt falls back to a folder under
// /tmp, which may be on disk; then the programs get a private folder in /dev/shm, as a session would.
class RuntimeFolder {
public:
    RuntimeFolder() {
        const char* session = std::getenv("XDG_RUNTIME_DIR");
        if (session != nullptr && *session != '\0') {
            return;
        }
        char pattern[] = "/dev/shm/tovak-bench-runtime-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            folder_ = pattern;
        }
    }
    ~RuntimeFolder() {
        std::error_code ignored;
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    // What the programs' environment needs added: nothing when the session has its folder.
    std::vector<std::string> Environment() const {
        if (folder_.empty()) {
            return {};
        }
        return {"XDG_RUNTIME_DIR=" + folder_.string()};
    }

private:
    std::filesystem::path folder_;
};

// The platforms that the programs run on: offscreen always, X when there is a display.
std::vector<std::pair<std::string, std::string>> Platforms() {
    std::vector<std::pair<std::string, std::string>> platforms = {{"offscreen", "offscreen"}};
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        platforms.emplace_back("x11", "xcb");
    } else {
        std::fprintf(stderr,
                     "bench_startup: DISPLAY is not set, the cases on X are left out (run under xvfb-run -a)\n");
    }
    return platforms;
}

// Ours with a locked simulated drive, ours with no drive, and the bare program, on each platform.
std::vector<Program> Programs(const std::string& simulatedDrives, const std::vector<std::string>& environment) {
    std::vector<Program> programs;
    for (const auto& [label, platform] : Platforms()) {
        const std::string prefix = "startup/" + label;
        programs.push_back(
            {prefix + "/tovak-locked-drive", kTovakProgram, {"--simulate", simulatedDrives}, platform, environment});
        programs.push_back({prefix + "/tovak-no-drive", kTovakProgram, {}, platform, environment});
        programs.push_back({prefix + "/bare", kBareProgram, {}, platform, environment});
    }
    return programs;
}

void RegisterBenchmarks(const std::vector<Program>& programs) {
    for (const Program& program : programs) {
        benchmark::RegisterBenchmark(program.name.c_str(), TimeStartUp, program)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

// The console report, remembering the median time of each benchmark on the way.
class MedianRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    // The median in milliseconds, or nothing when the benchmark did not run (filtered out, failed, or a
    // single repetition).
    std::optional<double> MedianMilliseconds(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<std::string, double> medians_;
};

// Each program of ours against the bare program on the same platform.
void PrintRatios(const MedianRecorder& recorder, const std::vector<Program>& programs) {
    for (const Program& ours : programs) {
        if (ours.path == kBareProgram) {
            continue;
        }
        const std::string bareName = ours.name.substr(0, ours.name.rfind('/')) + "/bare";
        const std::optional<double> oursMedian = recorder.MedianMilliseconds(ours.name);
        const std::optional<double> bareMedian = recorder.MedianMilliseconds(bareName);
        if (oursMedian && bareMedian) {
            std::printf("ratio %-36s %.2f  (medians: %.1f ms, bare Qt %.1f ms)\n",
                        (ours.name + " / bare:").c_str(),
                        *oursMedian / *bareMedian,
                        *oursMedian,
                        *bareMedian);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench_support::InitializeWithDefaults(kDefaultFlags, {argv, argv + argc})) {
        return 1;
    }
    const SimulatedDrives simulated;
    if (!simulated.Drives()) {
        std::fprintf(stderr, "bench_startup: cannot make the simulated drive with %s\n", kSimProgram);
        return 1;
    }
    const RuntimeFolder runtime;
    const std::vector<Program> programs = Programs(*simulated.Drives(), runtime.Environment());
    if (!CheckPrograms(programs)) {
        return 1;
    }
    RegisterBenchmarks(programs);
    MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    PrintRatios(recorder, programs);
    return 0;
}
