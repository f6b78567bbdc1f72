// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace ctl_testing {

struct Outcome {
    int exitStatus = -1;
    std::string output;
    std::string error;
};

// A started tovakctl, its standard input and any descriptors given to it held open by the test.
class Started {
public:
    pid_t pid = -1;
    int input = -1;                  // writes to the program's standard input
    std::map<int, int> descriptors;  // the program's descriptor -> the test's write end
    int output = -1;
    int error = -1;

    void Write(int descriptor, const std::string& text) const {
        const int target = descriptor == 0 ? input : descriptors.at(descriptor);
        [[maybe_unused]] const auto written = ::write(target, text.data(), text.size());
    }
    void CloseInputs() {
        if (input >= 0) {
            ::close(input);
            input = -1;
        }
        for (auto& [number, end] : descriptors) {
            ::close(end);
        }
        descriptors.clear();
    }
    // Reads everything the program says and waits for it to end.
    Outcome Finish() {
        CloseInputs();
        Outcome outcome;
        std::vector<pollfd> ends{{output, POLLIN, 0}, {error, POLLIN, 0}};
        std::string* texts[] = {&outcome.output, &outcome.error};
        int open = 2;
        while (open > 0) {
            if (::poll(ends.data(), ends.size(), 20000) <= 0) {
                ::kill(pid, SIGKILL);
                break;
            }
            for (std::size_t i = 0; i < ends.size(); ++i) {
                if (ends[i].fd < 0 || (ends[i].revents & (POLLIN | POLLHUP)) == 0) {
                    continue;
                }
                char chunk[4096];
                const auto count = ::read(ends[i].fd, chunk, sizeof chunk);
                if (count <= 0) {
                    ::close(ends[i].fd);
                    ends[i].fd = -1;
                    --open;
                } else {
                    texts[i]->append(chunk, static_cast<std::size_t>(count));
                }
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return outcome;
    }
};

// In a child process: becomes tovakctl with `arguments`, speaking English.
[[noreturn]] inline void ExecTovakctl(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(TOVAKCTL_PROGRAM)};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::setenv("LANGUAGE", "en", 1);
    ::execv(TOVAKCTL_PROGRAM, argv.data());
    ::_exit(127);
}

// The whole contents of a file.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A pipe, or the end of the test run: a test without its pipes could only hang.
inline void MakePipe(int ends[2]) {
    if (::pipe(ends) != 0) {
        std::perror("pipe");
        std::abort();
    }
}

// Starts tovakctl with `arguments`, its standard input a pipe, and a pipe on each descriptor of `descriptors`.
inline Started Start(const std::vector<std::string>& arguments, const std::vector<int>& descriptors = {}) {
    int in[2], out[2], err[2];
    MakePipe(in);
    MakePipe(out);
    MakePipe(err);
    std::map<int, std::array<int, 2>> extra;
    for (const int number : descriptors) {
        std::array<int, 2> ends{};
        MakePipe(ends.data());
        extra[number] = ends;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        for (const auto& [number, ends] : extra) {
            ::close(ends[1]);
        }
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (const auto& [number, ends] : extra) {
            ::dup2(ends[0], number);
        }
        ExecTovakctl(arguments);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    Started started;
    started.pid = pid;
    started.input = in[1];
    started.output = out[0];
    started.error = err[0];
    for (const auto& [number, ends] : extra) {
        ::close(ends[0]);
        started.descriptors[number] = ends[1];
    }
    return started;
}

// Runs tovakctl to its end with `input` on standard input.
inline Outcome RunTovakctl(const std::vector<std::string>& arguments, const std::string& input = "") {
    auto started = Start(arguments);
    started.Write(0, input);
    return started.Finish();
}

// A folder of simulated drives, made and changed with tovak-sim.
class SimFolder {
public:
    SimFolder() : folder_(temp_ / "drives") {}

    std::string Path() const { return folder_.string(); }
    const testing_support::TempDir& Temp() const { return temp_; }

    // Runs tovak-sim on the folder; its output.
    std::string Sim(const std::string& arguments) const {
        const std::string command = std::string("'") + TOVAK_SIM_PROGRAM + "' '" + folder_.string() + "' " + arguments;
        std::string text;
        FILE* pipe = ::popen(command.c_str(), "r");
        char chunk[512];
        while (pipe != nullptr && std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            text += chunk;
        }
        if (pipe != nullptr) {
            ::pclose(pipe);
        }
        return text;
    }

    // tovakctl --simulate on the folder.
    std::vector<std::string> Arguments(std::initializer_list<std::string> rest) const {
        std::vector<std::string> arguments{"--simulate", folder_.string()};
        arguments.insert(arguments.end(), rest);
        return arguments;
    }

    // The drive's requests since the last call, each as "<type> <request> <value> <index> <length> <status>",
    // without the serial-number descriptor reads that finding the drives makes.
    std::vector<std::string> TakeRequests(const std::string& serial) {
        std::ifstream log(folder_ / (serial + ".log"));
        std::vector<std::string> requests;
        std::string line;
        std::size_t number = 0;
        while (std::getline(log, line)) {
            if (number++ < taken_[serial]) {
                continue;
            }
            std::istringstream fields(line);
            std::string time, type, request, value, index, length, data, status;
            fields >> time >> type >> request >> value >> index >> length >> data >> status;
            if (type == "80" && request == "06") {
                continue;
            }
            requests.push_back(type + " " + request + " " + value + " " + index + " " + length + " " +
                               status.substr(status.find('=') + 1));
        }
        taken_[serial] = number;
        return requests;
    }

    // The data stages of the drive's requests so far, in order.
    std::vector<std::string> DataStages(const std::string& serial) const {
        std::ifstream log(folder_ / (serial + ".log"));
        std::vector<std::string> stages;
        std::string line;
        while (std::getline(log, line)) {
            const auto start = line.find("data=");
            stages.push_back(line.substr(start + 5, line.find(' ', start) - start - 5));
        }
        return stages;
    }

    // Waits until the drive has logged `count` requests in all.
    bool WaitForLoggedRequests(const std::string& serial, std::size_t count) const {
        for (int tries = 0; tries < 400; ++tries) {
            std::ifstream log(folder_ / (serial + ".log"));
            std::size_t lines = 0;
            std::string line;
            while (std::getline(log, line)) {
                ++lines;
            }
            if (lines >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

private:
    testing_support::TempDir temp_;
    std::filesystem::path folder_;
    std::map<std::string, std::size_t> taken_;
};

}  // namespace ctl_testing
