/*
 * Holds the table of named commands and the typed access to their arguments. A handler asks its
 * context for an argument; the value is looked up by raw_arg, converted by typed_arg, and a
 * missing or unsuitable one becomes an InvalidArgument error naming key and command. The table
 * stores with each handler whether it runs off the main thread.
 */
#include "command/command_table.h"

#include <fmt/format.h>

#include "common/json_field.h"

namespace tandlet::command {

namespace {

const char* json_type_name(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "boolean";
    if (v.is_number_float()) return "floating point number";
    // The JSON library keeps unsigned and signed integers apart; both are named alike here.
    if (v.is_number_unsigned()) return "integer";
    if (v.is_number_integer()) return "integer";
    if (v.is_string()) return "string";
    if (v.is_array()) return "sequence";
    return "map";
}

}  // namespace

std::string CommandContext::type_error(const char* key, const char* expected,
                                       const Json& found) const {
    // Numbers and booleans are shown with their value, as in "floating point number 1.5"; for
    // other types just the type is named, which keeps their contents out of the message.
    std::string shown = found.is_number() || found.is_boolean() ? found.dump() : "";
    return fmt::format("invalid args `{}` for command `{}`: invalid type: {}{}, expected {}", key,
                       command, json_type_name(found), shown.empty() ? "" : " " + shown, expected);
}

std::string CommandContext::not_managed() const {
    return fmt::format("state not managed for command `{}`", command);
}

Result<const Json*> CommandContext::raw_arg(const char* key) const {
    // The pointer refers into the context's own arguments and must not outlive them.
    if (const Json* v = find_field(args, key)) return v;
    return fail(
        ErrorKind::InvalidArgument,
        fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key,
                    command, command, key));
}

template <class T>
Result<T> CommandContext::typed_arg(const char* key, const char* expected) const {
    auto v = TRY(raw_arg(key));
    auto field = field_value<T>(*v);
    if (!field) return fail(ErrorKind::InvalidArgument, type_error(key, expected, *v));
    return *field;
}

Result<std::string> CommandContext::string_arg(const char* key) const {
    return typed_arg<std::string>(key, "a string");
}

Result<uint32_t> CommandContext::count_arg(const char* key) const {
    return typed_arg<uint32_t>(key, "an unsigned 32-bit integer");
}

Result<bool> CommandContext::bool_arg(const char* key) const {
    return typed_arg<bool>(key, "a boolean");
}

Result<Json> CommandContext::object_arg(const char* key) const {
    // Copies the value out as it stands; its type is not checked here.
    auto v = TRY(raw_arg(key));
    return *v;
}

void CommandTable::add(std::string name, CommandHandler handler, CommandRuns runs) {
    // Adding a name again replaces its earlier entry.
    handlers_[std::move(name)] = Entry{std::move(handler), runs};
}

const CommandHandler* CommandTable::find(const std::string& name) const {
    auto it = handlers_.find(name);
    // The pointer refers to the table's own entry; an unknown name gives null.
    return it == handlers_.end() ? nullptr : &it->second.handler;
}

bool CommandTable::runs_off_main(const std::string& name) const {
    auto it = handlers_.find(name);
    // An unknown name answers false.
    return it != handlers_.end() && it->second.runs == CommandRuns::OffMain;
}

}  // namespace tandlet::command
