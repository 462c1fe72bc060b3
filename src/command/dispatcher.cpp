/*
 * Finds a command's handler and runs it on the calling thread, whatever its CommandRuns mark,
 * returning its result unchanged.
 */
#include "command/dispatcher.h"

#include <fmt/format.h>

namespace tandlet::command {

Result<Json> dispatch_command(const CommandTable& table, platform::App& app,
                              const std::string& window, const std::string& command,
                              const Json& args) {
    const CommandHandler* handler = table.find(command);
    if (!handler) return fail(ErrorKind::NotFound, fmt::format("command {} not found", command));
    // Holds references only, so it is valid just for this call.
    CommandContext ctx(app, window, command, args);
    return (*handler)(ctx);
}

}  // namespace tandlet::command
