// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Terminal.h"
#include "platform/Toolkit.h"

namespace ctl {

// The toolkit of the command line: no windows; a notice is one line on standard error, with the words the
// windows' alert has; a destructive question goes to `confirm`, and an offer is declined.
class CommandLineToolkit : public platform::Toolkit {
public:
    // `cancelButton` is the text of the Cancel button, which a destructive question has on its default button.
    CommandLineToolkit(platform::Terminal& terminal,
                       std::string cancelButton,
                       std::function<bool(const std::string& question)> confirm);

    // The command line has no windows but the first setup's progress, whose lines go to standard error; a
    // flow that wants another is not shared with it.
    std::unique_ptr<platform::Window> LoadWindow(std::string_view name) override;
    int Alert(const platform::AlertSpec& alert) override;

    // The messages of the failures shown so far, in order.
    const std::vector<std::string>& Failures() const { return failures_; }
    // A destructive question was answered No.
    bool Declined() const { return declined_; }

private:
    platform::Terminal& terminal_;
    std::string cancelButton_;
    std::function<bool(const std::string&)> confirm_;
    std::vector<std::string> failures_;
    bool declined_ = false;
};

// The message on one line: the paragraphs of a window's notice joined by blanks.
std::string OneLine(const std::string& message);

}  // namespace ctl
