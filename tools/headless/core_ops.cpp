// Driver ops for commands, the timer worker, clocks and windows.
#include <fmt/format.h>

#include "driver.h"
#include "timer/timer_service.h"
#include "whole_number.h"

namespace tandlet::headless {

namespace {

// Both an absent field and a bad one return nullopt; only `error` tells them apart. It is left
// untouched unless a field is bad, so a caller can read several fields with one Status and check
// it once at the end. If two fields are bad, the later error replaces the earlier one.
std::optional<int64_t> optional_integer(const Json& request, const char* key, Status& error) {
    if (!request.contains(key)) return std::nullopt;
    auto n = Driver::integer_field<int64_t>(request, key);
    if (!n) {
        error = std::move(n).take_error();
        return std::nullopt;
    }
    return *n;
}

// Title, visibility, focus, stacking, position and size come from the window's current state,
// while decorations, transparency and the taskbar flag come from the spec it holds.
Json window_json(const platform::headless::WindowState& w) {
    Json j = Json::object();
    j["title"] = w.title;
    j["visible"] = w.visible;
    j["focused"] = w.focused;
    j["alwaysOnTop"] = w.always_on_top;
    j["position"] = Json{{"x", w.position.x}, {"y", w.position.y}};
    j["size"] = Json{{"width", w.size.width}, {"height", w.size.height}};
    j["decorations"] = w.spec.decorations;
    j["transparent"] = w.spec.transparent;
    j["skipTaskbar"] = w.spec.skip_taskbar;
    j["resizable"] = false;
    return j;
}

// For operations that have no value to report: success becomes a null answer, and a failure passes
// through unchanged.
Result<Json> null_or_error(Status s) {
    TRY(std::move(s));
    return Json(nullptr);
}

}  // namespace

// Each op here reads and checks its fields before it touches the app, so a request refused for a
// bad field changes nothing.
void register_core_ops(Driver& driver) {
    driver.add_op("invoke", [](Driver& d, const Json& r) -> Result<Json> {
        auto window = TRY(Driver::string_field(r, "window"));
        auto cmd = TRY(Driver::string_field(r, "cmd"));
        Json args = r.contains("args") ? r["args"] : Json::object();
        // As a page asks: a command that runs off the main thread answers through the main
        // queue, and the result line waits for that answer.
        std::optional<Result<Json>> answer;
        d.app().page_request(window, cmd, args,
                             [&answer](Result<Json> result) { answer = std::move(result); });
        // A command that answered at once needs no drain here. Otherwise the queue is drained a
        // single time, and a command still silent after that is reported by name instead of being
        // waited for.
        if (!answer) d.app().drain_main_queue();
        if (!answer) return fail(ErrorKind::Unavailable, fmt::format("{} did not answer", cmd));
        return std::move(*answer);
    });
    driver.add_op("tick", [](Driver& d, const Json& r) -> Result<Json> {
        uint64_t count = 1;
        if (r.contains("count")) {
            auto n = TRY(Driver::integer_field<uint64_t>(r, "count"));
            count = n;
        }
        // Only the final pass counts: with a count of 3, a snapshot from the second pass is lost
        // if the third gives none. A count of 0 runs no pass and answers null.
        Json last = nullptr;
        for (uint64_t i = 0; i < count; ++i) {
            auto snapshot = timer::timer_worker_step(d.app());
            last = snapshot ? timer::to_json(*snapshot) : Json(nullptr);
            // Drained inside the loop, so work queued by one pass is done before the next pass
            // starts.
            d.app().drain_main_queue();
        }
        return last;
    });
    driver.add_op("clock", [](Driver& d, const Json& r) -> Result<Json> {
        Status error;
        auto wall = optional_integer(r, "wallMs", error);
        auto mono = optional_integer(r, "monoMs", error);
        // Checked before the clocks are set, so a bad monoMs also keeps a good wallMs from being
        // applied.
        TRY(std::move(error));
        d.app().set_clocks(wall, mono);
        return Json(nullptr);
    });
    driver.add_op("advance", [](Driver& d, const Json& r) -> Result<Json> {
        auto ms = TRY(Driver::integer_field<int64_t>(r, "ms"));
        d.app().advance(ms);
        return Json(nullptr);
    });
    driver.add_op("windows", [](Driver& d, const Json&) -> Result<Json> {
        Json all = Json::object();
        for (const auto& [label, w] : d.app().windows()) all[label] = window_json(w);
        return all;
    });
    driver.add_op("closeWindow", [](Driver& d, const Json& r) -> Result<Json> {
        auto label = TRY(Driver::string_field(r, "label"));
        return null_or_error(d.app().request_close(label));
    });
    driver.add_op("focusLost", [](Driver& d, const Json& r) -> Result<Json> {
        auto label = TRY(Driver::string_field(r, "label"));
        return null_or_error(d.app().lose_focus(label));
    });
    driver.add_op("faults", [](Driver& d, const Json& r) -> Result<Json> {
        auto emit = TRY(Driver::bool_field(r, "emit"));
        d.app().set_emit_fails(emit);
        return Json(nullptr);
    });
}

}  // namespace tandlet::headless
