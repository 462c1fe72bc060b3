#pragma once
// The command layer: named commands from the pages, their arguments read by camelCase key
// with JSON type checks, and the failures the layer itself reports.
#include <functional>
#include <map>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::app {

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
    template <class T>
    Result<T*> state() const {
        if (T* s = app.template state<T>()) return s;
        return fail(ErrorKind::Unavailable, not_managed());
    }

    Result<std::string> string_arg(const char* key) const;
    Result<uint32_t> count_arg(const char* key) const;  // unsigned 32-bit integers only
    Result<bool> bool_arg(const char* key) const;
    Result<Json> object_arg(const char* key) const;

  private:
    Result<const Json*> raw_arg(const char* key) const;
    std::string type_error(const char* key, const char* expected, const Json& found) const;
    std::string not_managed() const;
};

using CommandHandler = std::function<Result<Json>(const CommandContext&)>;

class CommandTable {
  public:
    void add(std::string name, CommandHandler handler);
    const CommandHandler* find(const std::string& name) const;

  private:
    std::map<std::string, CommandHandler> handlers_;
};

}  // namespace tandlet::app
