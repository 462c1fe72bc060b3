#pragma once
// The real program run from a desktop test: one launch to its end, or a long-running one
// (the instance, a watch) whose output is read line by line while the loop serves the test's
// own bus peers.
#include <gio/gio.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandlet::desktop_test {

// Environment changes for a launch: a value to set, or nothing to unset the variable.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Finished {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the program with `args` to its end.
Finished run_program(const std::vector<std::string>& args, const EnvChanges& env = {});

class RunningProgram {
  public:
    explicit RunningProgram(const std::vector<std::string>& args, const EnvChanges& env = {});
    ~RunningProgram();  // ends it when it still runs
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The next line of its standard output; nothing at its end or after the time ran out.
    std::optional<std::string> read_line();
    // Waits for its end: its exit status, or nothing when the time ran out.
    std::optional<int> wait();
    bool running();
    // Its process id as text; empty once it ended.
    std::string pid() const;
    // What it wrote on standard error so far.
    std::string err() const;

  private:
    GSubprocess* process_ = nullptr;
    GDataInputStream* out_ = nullptr;
    std::string err_path_;
};

// Whether some process owns `name` on the session bus.
bool name_on_bus(const char* name);

// Output of a shell command run to its end (stdout only).
std::string shell(const std::string& command);

}  // namespace tandlet::desktop_test
