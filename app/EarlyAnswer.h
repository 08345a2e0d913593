// Answers what needs no application: help, version and a missing display, before any Qt object exists; main thread.
#pragma once

#include <optional>

class EarlyAnswer {
public:
    EarlyAnswer() = delete;

    // The exit code when the start ends here: the help or the version printed (0), or no display
    // to show the program on (NoDisplayExitCode). Empty when the program should start. Nothing
    // is logged, no thread is started and nothing is written but the answer itself. A command
    // line the parser refuses (it may hold Qt's own options, which only the application object
    // removes) is left to the application, unless there is no display either.
    static std::optional<int> answer(int argc, char **argv);
};
