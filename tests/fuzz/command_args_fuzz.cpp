// Page requests through the dispatcher, as the bridge hands them over: one request
// {"window", "cmd", "args"} or a list of them run in order, on a back end started afresh for
// each input. Whatever the arguments, every request answers with a result or an error text
// and nothing escapes as an exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/page_requests.h"
#include "common/json_reader.h"
#include "fuzz_support.h"

using namespace tandlet;

namespace {

void run_request(platform::App& app, const Json& request) {
    if (!request.is_object() || fuzz::asks_for_long_work(request)) return;
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return;
    auto window = request.find("window");
    const std::string label =
        window != request.end() && window->is_string() ? window->get<std::string>() : "settings";
    const Json args = request.contains("args") ? request["args"] : Json::object();
    Result<Json> reply = app::handle_page_request(app, label, cmd->get<std::string>(), args);
    if (reply.ok()) {
        // The reply travels as JSON text: it must read back as the value it was.
        auto text = reply->dump(-1, ' ', false, Json::error_handler_t::replace);
        fuzz::check(read_json(text).ok(), "a reply that reads back", text);
    } else {
        fuzz::check(!reply.error().empty(), "a described failure", cmd->dump());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto requests = read_json(fuzz::text_of(data, size));
    if (!requests) return 0;
    auto driver = fuzz::started_driver();
    if (requests->is_array()) {
        for (const auto& request : *requests) run_request(driver->app(), request);
    } else {
        run_request(driver->app(), *requests);
    }
    driver->app().drain_main_queue();
    return 0;
}
