// Throughput of our SHA-256 engine and of OpenSSL's on the same messages, then the ratio ours / OpenSSL
// for each message size, from the medians when repetitions are asked for and from the means otherwise.
//
// Two pairings, one program each: bench_digest pits the engine as the application has it (the processor's
// SHA instructions where there are any) against OpenSSL at its best, then runs bench_digest_portable with
// the same command line; that one pits the engine's portable code against OpenSSL's integer-only code.
// OpenSSL picks its code once at load from OPENSSL_ia32cap, so bench_digest_portable sets it to 0 and
// starts itself again before it measures.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "digest/SHA256.h"

extern char** environ;

namespace {

constexpr const char* kOursName = "SHA256/ours";
constexpr const char* kOpenSslName = "SHA256/openssl";

std::vector<std::uint8_t> Message(benchmark::State& state) {
    std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return message;
}

void Ours(benchmark::State& state) {
    const std::vector<std::uint8_t> message = Message(state);
    std::uint8_t digest[SHA256::kDigestLength];
    for (auto _ : state) {
        SHA256 engine;
        engine.Init();
        engine.Input(message.data(), static_cast<std::uint32_t>(message.size()));
        engine.Get(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// OpenSSL at its best: the algorithm fetched and the context allocated once, outside the timed loop.
void OpenSsl(benchmark::State& state) {
    const std::vector<std::uint8_t> message = Message(state);
    EVP_MD* algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, algorithm, nullptr);
        EVP_DigestUpdate(context, message.data(), message.size());
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    EVP_MD_CTX_free(context);
    EVP_MD_free(algorithm);
}

const std::vector<std::pair<std::int64_t, const char*>> kSizes = {
    {64, "64B"}, {1024, "1KiB"}, {64 << 10, "64KiB"}, {1 << 20, "1MiB"}};

#ifdef TOVAK_SHA256_PORTABLE_ONLY
constexpr const char* kPairing = "portable code / OpenSSL integer-only (OPENSSL_ia32cap=0)";
#else
constexpr const char* kPairing = "SHA instructions where present / OpenSSL EVP";
#endif

void RegisterBenchmarks() {
    for (const auto& [bytes, label] : kSizes) {
        benchmark::RegisterBenchmark(kOursName, Ours)->Arg(bytes);
        benchmark::RegisterBenchmark(kOpenSslName, OpenSsl)->Arg(bytes);
    }
}

// The console report, remembering the throughput of every benchmark and size on the way: the median of
// the repetitions when there are several (whether or not their single runs are reported), else the mean.
class ThroughputRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("bytes_per_second");
            if (run.error_occurred || counter == run.counters.end()) {
                continue;
            }
            Figures& figures = figures_[{run.run_name.function_name, run.run_name.args}];
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                figures.median = counter->second.value;
            } else if (run.run_type == Run::RT_Iteration) {
                figures.sum += counter->second.value;
                ++figures.count;
            }
        }
    }

    // Bytes per second, or 0 when the benchmark did not run (filtered out).
    double BytesPerSecond(const std::string& function, std::int64_t bytes) const {
        const auto found = figures_.find({function, std::to_string(bytes)});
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
    std::map<std::pair<std::string, std::string>, Figures> figures_;
};

void PrintRatios(const ThroughputRecorder& recorder) {
    std::printf("pairing: %s\n", kPairing);
    for (const auto& [bytes, label] : kSizes) {
        const double ours = recorder.BytesPerSecond(kOursName, bytes);
        const double openSsl = recorder.BytesPerSecond(kOpenSslName, bytes);
        if (ours > 0 && openSsl > 0) {
            std::printf("ratio %-5s: %.2f  (ours %.1f MB/s, OpenSSL %.1f MB/s)\n",
                        label,
                        ours / openSsl,
                        ours / 1e6,
                        openSsl / 1e6);
        }
    }
}

// Defaults that the command line may override: repetitions whose order is shuffled, so that a drift of the
// machine falls on both engines alike, and the ratios taken from their medians.
const std::vector<std::string> kDefaultFlags = {
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
};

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

#ifdef TOVAK_SHA256_PORTABLE_ONLY

// OpenSSL reads OPENSSL_ia32cap when it is loaded, so the program starts itself again with it set.
bool RunsWithIntegerOnlyOpenSsl(char** argv) {
    const char* capabilities = std::getenv("OPENSSL_ia32cap");
    if (capabilities != nullptr && std::strcmp(capabilities, "0") == 0) {
        return true;
    }
    ::setenv("OPENSSL_ia32cap", "0", 1);
    ::execv("/proc/self/exe", argv);
    std::perror("bench_digest_portable: cannot start again with OPENSSL_ia32cap=0");
    return false;
}

#else

bool RunsWithIntegerOnlyOpenSsl(char** /*argv*/) {
    return true;
}

// The second pairing, with the same command line; false when it cannot run or fails.
bool RunPortablePairing(char** argv) {
    std::fflush(stdout);
    argv[0] = const_cast<char*>(PORTABLE_PROGRAM);
    pid_t pid = 0;
    if (::posix_spawn(&pid, PORTABLE_PROGRAM, nullptr, nullptr, argv, environ) != 0) {
        std::perror("bench_digest: cannot start " PORTABLE_PROGRAM);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif

}  // namespace

int main(int argc, char** argv) {
    if (!RunsWithIntegerOnlyOpenSsl(argv)) {
        return 1;
    }
    std::vector<char*> original(argv, argv + argc + 1);
    std::vector<char*> arguments = ArgumentsWithDefaults(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    RegisterBenchmarks();
    ThroughputRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    PrintRatios(recorder);
#ifndef TOVAK_SHA256_PORTABLE_ONLY
    if (!RunPortablePairing(original.data())) {
        return 1;
    }
#endif
    return 0;
}
