// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchArguments.h"
#include "digest/SHA256.h"

extern char** environ;

namespace {

std::vector<std::uint8_t> Message(benchmark::State& state) {
    std::vector<std::uint8_t> message(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return message;
}

// Our engine, one message at a time.
class OurEngine {
public:
    void Hash(const std::vector<std::uint8_t>& message) {
        SHA256 engine;
        engine.Init();
        engine.Input(message.data(), static_cast<std::uint32_t>(message.size()));
        engine.Get(digest_);
        benchmark::DoNotOptimize(digest_);
    }

private:
    std::uint8_t digest_[SHA256::kDigestLength] = {};
};

// OpenSSL at its best: the algorithm fetched and the context allocated once, outside the timed loop.
class OpenSslEngine {
public:
    OpenSslEngine() : algorithm_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {}
    ~OpenSslEngine() {
        EVP_MD_CTX_free(context_);
        EVP_MD_free(algorithm_);
    }
    OpenSslEngine(const OpenSslEngine&) = delete;
    OpenSslEngine& operator=(const OpenSslEngine&) = delete;

    void Hash(const std::vector<std::uint8_t>& message) {
        unsigned int length = 0;
        EVP_DigestInit_ex(context_, algorithm_, nullptr);
        EVP_DigestUpdate(context_, message.data(), message.size());
        EVP_DigestFinal_ex(context_, digest_, &length);
        benchmark::DoNotOptimize(digest_);
    }

private:
    EVP_MD* algorithm_;
    EVP_MD_CTX* context_;
    unsigned char digest_[EVP_MAX_MD_SIZE] = {};
};

// Seconds that `batch` hashes of the message take.
template <class Engine>
double TimeBatch(Engine& engine, const std::vector<std::uint8_t>& message, std::int64_t batch) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < batch; ++i) {
        engine.Hash(message);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both engines on the same message in alternating batches (of at least 16 KiB, so that reading the clock
// costs nothing that counts), the one that goes first changing every time: a drift of the machine, its
// clock or the load of other work, falls on both alike, and the ratio of their times is that of one moment.
void Paired(benchmark::State& state) {
    const std::vector<std::uint8_t> message = Message(state);
    const std::int64_t batch = std::max<std::int64_t>(1, (16 << 10) / state.range(0));
    OurEngine ours;
    OpenSslEngine openSsl;
    double oursSeconds = 0;
    double openSslSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursSeconds += TimeBatch(ours, message, batch);
            openSslSeconds += TimeBatch(openSsl, message, batch);
        } else {
            openSslSeconds += TimeBatch(openSsl, message, batch);
            oursSeconds += TimeBatch(ours, message, batch);
        }
        oursFirst = !oursFirst;
    }
    const double bytes = static_cast<double>(state.iterations() * batch * state.range(0));
    state.counters["ours_MBps"] = bytes / oursSeconds / 1e6;
    state.counters["openssl_MBps"] = bytes / openSslSeconds / 1e6;
    state.counters["ratio"] = openSslSeconds / oursSeconds;
}

const std::vector<std::pair<std::int64_t, const char*>> kSizes = {
    {64, "64B"}, {1024, "1KiB"}, {64 << 10, "64KiB"}, {1 << 20, "1MiB"}};

#ifdef TOVAK_SHA256_PORTABLE_ONLY
constexpr const char* kPairing = "portable code / OpenSSL integer-only (OPENSSL_ia32cap=0)";
#else
constexpr const char* kPairing = "SHA instructions where present / OpenSSL EVP";
#endif

constexpr const char* kPairedName = "SHA256/ours_vs_openssl";

void RegisterBenchmarks() {
    for (const auto& [bytes, label] : kSizes) {
        benchmark::RegisterBenchmark(kPairedName, Paired)->Arg(bytes);
    }
}

// The counters of the paired benchmark at one size.
struct Figures {
    double ratio = 0;
    double oursMBps = 0;
    double openSslMBps = 0;
};

// The console report, remembering the paired figures of every size on the way: the median of the
// repetitions when there are several (whether or not their single runs are reported), else the mean.
class FiguresRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || !run.counters.contains("ratio")) {
                continue;
            }
            Collected& collected = collected_[run.run_name.args];
            const Figures figures = {run.counters.at("ratio").value,
                                     run.counters.at("ours_MBps").value,
                                     run.counters.at("openssl_MBps").value};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                collected.median = figures;
            } else if (run.run_type == Run::RT_Iteration) {
                collected.sum.ratio += figures.ratio;
                collected.sum.oursMBps += figures.oursMBps;
                collected.sum.openSslMBps += figures.openSslMBps;
                ++collected.count;
            }
        }
    }

    // The figures at `bytes`, or nothing when the benchmark did not run (filtered out).
    std::optional<Figures> At(std::int64_t bytes) const {
        const auto found = collected_.find(std::to_string(bytes));
        if (found == collected_.end()) {
            return std::nullopt;
        }
        const Collected& collected = found->second;
        if (collected.median) {
            return collected.median;
        }
        if (collected.count == 0) {
            return std::nullopt;
        }
        const double count = collected.count;
        return Figures{collected.sum.ratio / count, collected.sum.oursMBps / count, collected.sum.openSslMBps / count};
    }

private:
    struct Collected {
        std::optional<Figures> median;
        Figures sum;
        int count = 0;
    };
    std::map<std::string, Collected> collected_;
};

void PrintRatios(const FiguresRecorder& recorder) {
    std::printf("pairing: %s\n", kPairing);
    for (const auto& [bytes, label] : kSizes) {
        if (const std::optional<Figures> figures = recorder.At(bytes)) {
            std::printf("ratio %-5s: %.2f  (ours %.1f MB/s, OpenSSL %.1f MB/s)\n",
                        label,
                        figures->ratio,
                        figures->oursMBps,
                        figures->openSslMBps);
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
    if (!bench_support::InitializeWithDefaults(kDefaultFlags, {argv, argv + argc})) {
        return 1;
    }
    RegisterBenchmarks();
    FiguresRecorder recorder;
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
