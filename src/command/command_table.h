#pragma once
// The command layer: named commands from the pages, their arguments read by camelCase key
// with JSON type checks, and the failures the layer itself reports.
#include <functional>
#include <map>
#include <string>

#include "common/json.h"
#include "common/result.h"

// The seam's App stands a floor above this one: the context only carries a reference to it,
// and every handler that uses it includes the seam itself.
namespace tandlet::platform {
class App;
}

namespace tandlet::command {

class CommandContext {
  public:
    CommandContext(platform::App& app, const std::string& window, const std::string& command,
                   const Json& args)
        : app(app), window(window), command(command), args(args) {}

    platform::App& app;
    const std::string& window;  // label of the calling window, never taken from the page
    const std::string& command;
    const Json& args;

    // A managed state object; the layer's own failure when it was never registered.
    // `Seam` is the seam's App, named through a template parameter so that it needs to be
    // complete only where a handler asks for state.
    template <class T, class Seam = platform::App>
    Result<T*> state() const {
        if (T* s = static_cast<Seam&>(app).template state<T>()) return s;
        return fail(ErrorKind::Unavailable, not_managed());
    }

    Result<std::string> string_arg(const char* key) const;
    Result<uint32_t> count_arg(const char* key) const;  // unsigned 32-bit integers only
    Result<bool> bool_arg(const char* key) const;
    Result<Json> object_arg(const char* key) const;

  private:
    Result<const Json*> raw_arg(const char* key) const;
    template <class T>
    Result<T> typed_arg(const char* key, const char* expected) const;
    std::string type_error(const char* key, const char* expected, const Json& found) const;
    std::string not_managed() const;
};

// The reply of a command that answers nothing: null when it succeeded, else its error.
inline Result<Json> null_reply(Status status) {
    TRY(std::move(status));
    return Json(nullptr);
}

using CommandHandler = std::function<Result<Json>(const CommandContext&)>;

// Where a command runs: on the main thread, or off it because it may wait (for another
// program's lock on a file, say); the reply of such a command comes later.
enum class CommandRuns { OnMain, OffMain };

class CommandTable {
  public:
    void add(std::string name, CommandHandler handler, CommandRuns runs = CommandRuns::OnMain);
    const CommandHandler* find(const std::string& name) const;
    bool runs_off_main(const std::string& name) const;

  private:
    struct Entry {
        CommandHandler handler;
        CommandRuns runs = CommandRuns::OnMain;
    };
    std::map<std::string, Entry> handlers_;
};

}  // namespace tandlet::command
