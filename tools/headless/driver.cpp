/*
 * Turns one line of JSON into one operation on the in-memory application and returns the lines to
 * print. The constructor subscribes to the application's events and fills the table of ops;
 * start() then registers the state and creates the windows that the ops work on. For each request,
 * handle_line() parses the text, run_op() finds the handler by name, the main queue is drained,
 * and the events buffered meanwhile go out ahead of the result. The static field helpers give the
 * ops uniform error texts.
 */
#include "driver.h"

#include <fmt/format.h>

#include "app/setup.h"
#include "common/json_field.h"
#include "common/json_reader.h"

namespace tandlet::headless {

Driver::Driver(std::filesystem::path config_dir, std::filesystem::path data_dir)
    : app_(std::move(config_dir), std::move(data_dir)) {
    // The listener holds `this`, so the driver must stay at its address for as long as the
    // application can send events.
    app_.add_listener(
        [this](const std::string& name, const Json& payload, const platform::EventTarget& target) {
            Json line = Json::object();
            line["event"] = name;
            line["target"] = target ? Json(*target) : Json(nullptr);
            line["payload"] = payload;
            // Taken only after the line is built, and shared with collect_events(). The dump
            // replaces invalid UTF-8, where the default mode would throw out of the listener.
            std::lock_guard lock(events_mutex_);
            pending_events_.push_back(line.dump(-1, ' ', false, Json::error_handler_t::replace));
        });
    // The groups share one table keyed by name, so registering a name twice keeps the later
    // handler.
    register_core_ops(*this);
    register_pet_ops(*this);
    register_tray_ops(*this);
    register_appearance_ops(*this);
    register_notification_ops(*this);
    register_quiet_desktop_ops(*this);
    register_presence_ops(*this);
}

void Driver::collect_events(std::vector<std::string>& out) {
    std::lock_guard lock(events_mutex_);
    for (auto& e : pending_events_) out.push_back(std::move(e));
    // Moving the strings out leaves their slots behind; without the clear they would be sent again
    // with the next reply.
    pending_events_.clear();
}

Result<std::vector<std::string>> Driver::start() {
    app::register_managed_state(app_);
    TRY(app::create_start_windows(app_));
    // No worker threads are started: the passes are run by requests such as `tick`, which keeps
    // their timing in the caller's hands.
    TRY(app::run_setup_hook(app_, {.start_workers = false}));
    // Comes before the collection, so events from work queued during set-up are printed ahead of
    // the ready line.
    app_.drain_main_queue();
    std::vector<std::string> out;
    collect_events(out);
    out.push_back(R"({"ok":"ready"})");
    return out;
}

Result<Json> Driver::run_op(const Json& request) {
    if (!request.is_object())
        return fail(ErrorKind::InvalidArgument, "request must be a JSON object");
    auto op = TRY(string_field(request, "op"));
    auto it = ops_.find(op);
    if (it == ops_.end()) return fail(ErrorKind::NotFound, fmt::format("unknown op `{}`", op));
    return it->second(*this, request);
}

std::vector<std::string> Driver::handle_line(const std::string& line) {
    auto request = read_json(line);
    Result<Json> result = fail("");
    if (!request) {
        result = fail(ErrorKind::InvalidArgument, "request is not valid JSON: " + request.error());
    } else {
        // An exception from a handler becomes an ordinary error reply, so one bad request does not
        // end the session.
        try {
            result = run_op(*request);
        } catch (const std::exception& e) {
            result = fail(fmt::format("request failed: {}", e.what()));
        }
    }
    // Runs after failed requests as well, so events from work they had already queued appear with
    // this reply and not with the next.
    app_.drain_main_queue();
    std::vector<std::string> out;
    collect_events(out);
    Json reply = Json::object();
    if (result)
        reply["ok"] = *result;
    else
        reply["err"] = result.error();
    out.push_back(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
    return out;
}

namespace {

// A request field of type T, refused with the driver's texts: "missing field" or "field … must
// be" the wording given.
template <class T>
Result<T> request_field(const Json& request, const char* key, const char* must_be) {
    // An absent field returns here with its own text, so the wording below is used only for a
    // value that is present but has the wrong type.
    const Json* value = TRY(Driver::required_field(request, key));
    if (auto field = field_value<T>(*value)) return *field;
    return fail(ErrorKind::InvalidArgument, fmt::format("field `{}` must be {}", key, must_be));
}

}  // namespace

// Hands out a pointer rather than a copy, so it may be used only while the request is alive.
Result<const Json*> Driver::required_field(const Json& request, const char* key) {
    if (const Json* value = find_field(request, key)) return value;
    return fail(ErrorKind::InvalidArgument, fmt::format("missing field `{}`", key));
}

Result<std::string> Driver::string_field(const Json& request, const char* key) {
    return request_field<std::string>(request, key, "a string");
}

Result<double> Driver::number_field(const Json& request, const char* key) {
    return request_field<double>(request, key, "a number");
}

Result<bool> Driver::bool_field(const Json& request, const char* key) {
    return request_field<bool>(request, key, "true or false");
}

}  // namespace tandlet::headless
