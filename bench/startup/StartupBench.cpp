// Start-up time of the application beside a bare Qt Widgets program that shows one window: from process start
// to the first window painted, both on Qt's offscreen platform, then the ratio of the medians (ours / bare).
//
// Each repetition is one start: the program is spawned with TOVAK_EXIT_ON_FIRST_SHOW=1, which makes it end
// with status 0 right after its first paint, and waited for. The application runs in its normal mode; with no
// drive attached it shows its selection window. Before timing, each program is started once to warm the
// caches (its messages shown), and once without the exit to check that it stays up by itself, so that a
// program that ends early is never timed as one that showed a window.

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
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kTovakName = "startup/tovak";
constexpr const char* kBareName = "startup/bare";
constexpr const char* kTovakProgram = TOVAK_PROGRAM;
constexpr const char* kBareProgram = BARE_PROGRAM;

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

// The benchmark's own environment, with the offscreen platform and, when asked, the exit on the first show.
class ChildEnvironment {
public:
    explicit ChildEnvironment(Exit exit) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("TOVAK_EXIT_ON_FIRST_SHOW=")) {
                entries_.emplace_back(text);
            }
        }
        entries_.emplace_back("QT_QPA_PLATFORM=offscreen");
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

// Starts `program` with no arguments into `child`; the error text when it cannot be started.
std::optional<std::string> Spawn(const char* program,
                                 ChildEnvironment& environment,
                                 Output output,
                                 std::optional<Child>& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::kDiscarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    char* const arguments[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    const int failure = ::posix_spawn(&pid, program, &actions, nullptr, arguments, environment.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        return std::string("cannot start ") + program + ": " + std::strerror(failure);
    }
    // The system call itself: Debian 12's <sys/pidfd.h> declares its wrapper without C linkage.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        const std::string reason = std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return "cannot watch " + std::string(program) + ": " + reason;
    }
    child.emplace(pid, pidfd);
    return std::nullopt;
}

std::string DescribeEnd(const char* program, int status) {
    if (WIFSIGNALED(status)) {
        return std::string(program) + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return std::string(program) + " ended with status " + std::to_string(WEXITSTATUS(status));
}

struct StartTime {
    double seconds = 0;
    double cpuSeconds = 0;
    std::string failure;  // empty on success
};

// Time from just before the spawn to the program's end at its first show.
StartTime TimeStartToFirstShow(const char* program, Output output) {
    ChildEnvironment environment(Exit::kOnFirstShow);
    std::optional<Child> child;
    const auto start = std::chrono::steady_clock::now();
    if (auto failure = Spawn(program, environment, output, child)) {
        return {0, 0, *failure};
    }
    const std::optional<int> status = child->WaitFor(kStartLimit);
    const auto end = std::chrono::steady_clock::now();
    if (!status) {
        return {0, 0, std::string(program) + " showed no window within " + std::to_string(kStartLimit.count()) + " s"};
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return {0, 0, DescribeEnd(program, *status)};
    }
    return {std::chrono::duration<double>(end - start).count(), child->CpuSeconds(), {}};
}

// Without the exit on the first show, the program must still be running after a while: it has a window open.
std::optional<std::string> CheckStaysUp(const char* program) {
    ChildEnvironment environment(Exit::kNever);
    std::optional<Child> child;
    if (auto failure = Spawn(program, environment, Output::kDiscarded, child)) {
        return failure;
    }
    if (const std::optional<int> status = child->WaitFor(kStayUp)) {
        return DescribeEnd(program, *status) + " by itself, without showing a window";
    }
    return std::nullopt;
}

// A first start, which warms the caches and shows the program's messages, then the check that it stays up.
std::optional<std::string> CheckProgram(const char* program) {
    const StartTime first = TimeStartToFirstShow(program, Output::kShown);
    if (!first.failure.empty()) {
        return first.failure;
    }
    return CheckStaysUp(program);
}

bool CheckPrograms() {
    for (const char* program : {kTovakProgram, kBareProgram}) {
        if (const std::optional<std::string> failure = CheckProgram(program)) {
            std::fprintf(stderr, "bench_startup: %s\n", failure->c_str());
            return false;
        }
    }
    return true;
}

// The time column is the wall time of a start; the counter child_cpu_ms the program's own processor time
// (the CPU column is the benchmark's, which only waits).
void TimeStartUp(benchmark::State& state, const char* program) {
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

void RegisterBenchmarks() {
    for (const auto& [name, program] : {std::pair{kTovakName, kTovakProgram}, std::pair{kBareName, kBareProgram}}) {
        benchmark::RegisterBenchmark(name, TimeStartUp, program)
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

void PrintRatio(const MedianRecorder& recorder) {
    const std::optional<double> ours = recorder.MedianMilliseconds(kTovakName);
    const std::optional<double> bare = recorder.MedianMilliseconds(kBareName);
    if (ours && bare) {
        std::printf("start-up to first window, medians: tovak %.1f ms, bare Qt %.1f ms, ratio tovak / bare %.2f\n",
                    *ours,
                    *bare,
                    *ours / *bare);
    }
}

// The program's name, the defaults, then the command line's own flags, which win.
std::vector<char*> ArgumentsWithDefaults(int argc, char** argv) {
    std::vector<char*> arguments = {argv[0]};
    for (const std::string& flag : kDefaultFlags) {
        arguments.push_back(const_cast<char*>(flag.c_str()));
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = ArgumentsWithDefaults(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    if (!CheckPrograms()) {
        return 1;
    }
    RegisterBenchmarks();
    MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    PrintRatio(recorder);
    return 0;
}
