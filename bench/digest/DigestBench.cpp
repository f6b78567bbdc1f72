// Throughput of our SHA-256 engine and of OpenSSL's on the same messages, then the ratio ours / OpenSSL
// for each message size.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "digest/SHA256.h"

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

const std::vector<std::pair<std::int64_t, const char*>> kSizes = {{64, "64B"}, {1024, "1KiB"}, {1 << 20, "1MiB"}};

void RegisterBenchmarks() {
    for (const auto& [bytes, label] : kSizes) {
        benchmark::RegisterBenchmark(kOursName, Ours)->Arg(bytes);
        benchmark::RegisterBenchmark(kOpenSslName, OpenSsl)->Arg(bytes);
    }
}

// The console report, remembering the mean throughput of every benchmark and size on the way.
class ThroughputRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && counter != run.counters.end()) {
                Mean& mean = means_[{run.run_name.function_name, run.run_name.args}];
                mean.sum += counter->second.value;
                ++mean.count;
            }
        }
    }

    // Mean bytes per second, or 0 when the benchmark did not run (filtered out).
    double BytesPerSecond(const std::string& function, std::int64_t bytes) const {
        const auto found = means_.find({function, std::to_string(bytes)});
        return found == means_.end() ? 0.0 : found->second.sum / found->second.count;
    }

private:
    struct Mean {
        double sum = 0;
        int count = 0;
    };
    std::map<std::pair<std::string, std::string>, Mean> means_;
};

void PrintRatios(const ThroughputRecorder& recorder) {
    for (const auto& [bytes, label] : kSizes) {
        const double ours = recorder.BytesPerSecond(kOursName, bytes);
        const double openSsl = recorder.BytesPerSecond(kOpenSslName, bytes);
        if (ours > 0 && openSsl > 0) {
            std::printf("ratio %s: %.2f  (ours %.1f MB/s, OpenSSL %.1f MB/s)\n",
                        label,
                        ours / openSsl,
                        ours / 1e6,
                        openSsl / 1e6);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RegisterBenchmarks();
    ThroughputRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    PrintRatios(recorder);
    return 0;
}
