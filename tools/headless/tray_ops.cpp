// Driver ops for the tray icon, its clicks and menu, and the simulated screens.
#include <fmt/format.h>

#include "common/base64.h"
#include "driver.h"
#include "whole_number.h"

namespace tandlet::headless {

namespace {

using platform::Rect;

// Returns a pointer into `object`, not a copy, so the result is good only while the request's JSON
// lives. `where` serves the error texts alone: a missing "x" with `where` "position" reads
// "missing field `position.x`". The object check lets callers pass a value of any JSON type.
Result<const Json*> member(const Json& object, const char* key, const char* where) {
    if (!object.is_object())
        return fail(ErrorKind::InvalidArgument, fmt::format("field `{}` must be an object", where));
    if (const Json* found = find_field(object, key)) return found;
    return fail(ErrorKind::InvalidArgument, fmt::format("missing field `{}.{}`", where, key));
}

// Takes integers and fractions alike and hands both on as a double, so 3 and 3.5 both pass, while
// the string "3" is refused.
Result<double> number_member(const Json& object, const char* key, const char* where) {
    auto m = TRY(member(object, key, where));
    if (!m->is_number())
        return fail(ErrorKind::InvalidArgument,
                    fmt::format("field `{}.{}` must be a number", where, key));
    return m->get<double>();
}

// Physical positions are 32-bit signed, physical sizes 32-bit unsigned.
template <std::integral T>
Result<T> integer_member(const Json& object, const char* key, const char* where) {
    // The outer TRY settles that the field is there; its type and range are left to
    // whole_number_field, which gets the dotted name for its texts. For a uint32_t "width" in
    // "size", 3.0 gives 3, 3.5 fails with "field `size.width` must be an integer", and -1 with
    // "field `size.width` must not be negative".
    auto m = TRY(member(object, key, where));
    return whole_number_field<T>(*m, fmt::format("{}.{}", where, key));
}

// All four members are required. They are read in the order x, y, width, height, and the first bad
// one ends the call, so a caller never gets a partly filled Rect.
Result<Rect> rect_value(const Json& object, const char* where) {
    Rect r;
    // Each key is paired with a pointer into the local `r`, so one loop body reads and checks all
    // four numbers.
    for (auto [key, field] : {std::pair{"x", &r.x}, std::pair{"y", &r.y},
                              std::pair{"width", &r.width}, std::pair{"height", &r.height}}) {
        auto n = TRY(number_member(object, key, where));
        *field = n;
    }
    return r;
}

// The two steps name faults differently: a missing "frame" is reported as `screen.frame`, but a
// bad number inside it as `frame.x`, because rect_value is given only the key.
Result<Rect> rect_member(const Json& object, const char* key) {
    auto m = TRY(member(object, key, "screen"));
    return rect_value(*m, key);
}

Result<std::optional<Rect>> optional_rect_member(const Json& object, const char* key) {
    const Json* given = find_field(object, key);
    // Absent and null both mean no rectangle and are not errors. Anything else must be a complete
    // rectangle, so an object without "width" fails the request.
    if (!given || given->is_null()) return std::optional<Rect>{};
    auto r = TRY(rect_value(*given, key));
    return std::optional<Rect>(r);
}

// Callers must spell out Enum, since it cannot be deduced from a nested braced list. Names match
// exactly, case included: "Left" is refused where "left" is listed.
template <class Enum>
Result<Enum> enum_field(const Json& request, const char* key,
                        std::initializer_list<std::pair<const char*, Enum>> names) {
    auto text = TRY(Driver::string_field(request, key));
    for (const auto& [name, value] : names)
        if (text == name) return value;
    return fail(ErrorKind::InvalidArgument,
                fmt::format("field `{}` has an unknown value `{}`", key, text));
}

// Every field is required whatever the kind, so even "move" or "leave" must carry a button and a
// state. The event is filled in only after all fields have passed.
Result<platform::TrayEvent> tray_event(const Json& r) {
    using namespace platform;
    TrayEvent e;
    auto button = TRY(enum_field<MouseButton>(r, "button",
                                              {{"left", MouseButton::Left},
                                               {"right", MouseButton::Right},
                                               {"middle", MouseButton::Middle}}));
    auto state = TRY(enum_field<ButtonState>(
        r, "state", {{"up", ButtonState::Up}, {"down", ButtonState::Down}}));
    auto kind = TRY(enum_field<TrayEventKind>(r, "kind",
                                              {{"click", TrayEventKind::Click},
                                               {"doubleClick", TrayEventKind::DoubleClick},
                                               {"enter", TrayEventKind::Enter},
                                               {"move", TrayEventKind::Move},
                                               {"leave", TrayEventKind::Leave}}));
    const Json* position = TRY(Driver::required_field(r, "position"));
    auto x = TRY(number_member(*position, "x", "position"));
    auto y = TRY(number_member(*position, "y", "position"));
    const Json* rect = TRY(Driver::required_field(r, "rect"));
    auto icon = TRY(rect_value(*rect, "rect"));
    e.button = button;
    e.state = state;
    e.kind = kind;
    e.position = {x, y};
    e.rect = icon;
    return e;
}

Result<platform::Monitor> monitor_value(const Json& m) {
    platform::Monitor out;
    if (!m.is_object()) return fail(ErrorKind::InvalidArgument, "each monitor must be an object");
    // The name is optional, and one that is not a string is passed over, leaving the default. The
    // other optional fields below are stricter and refuse a wrong type.
    if (auto it = m.find("name"); it != m.end() && it->is_string()) out.name = *it;
    // These pointers all reach into `m`. They are fetched first, so a missing section is reported
    // ahead of any bad number in another.
    auto position = TRY(member(m, "position", "monitor"));
    auto size = TRY(member(m, "size", "monitor"));
    auto work = TRY(member(m, "workArea", "monitor"));
    auto work_position = TRY(member(*work, "position", "workArea"));
    auto work_size = TRY(member(*work, "size", "workArea"));

    // The first bad field wins; later reads are skipped once one failed.
    Status error;
    // Generic because the results hold both signed and unsigned integers. `error` tests true while
    // nothing has failed. The argument is already evaluated when take is entered, so after a
    // failure take just drops the later results: with x 1.5 and width -1, only the text for
    // `position.x` is kept.
    auto take = [&error](auto result, auto& out) {
        if (!error) return;
        if (result)
            out = *result;
        else
            error = std::move(result).take_error();
    };
    // Positions are signed because a monitor left of or above the desktop's origin has negative
    // coordinates, such as x -1920. The order of these calls decides which fault is reported.
    take(integer_member<int32_t>(*position, "x", "position"), out.position.x);
    take(integer_member<int32_t>(*position, "y", "position"), out.position.y);
    take(integer_member<uint32_t>(*size, "width", "size"), out.size.width);
    take(integer_member<uint32_t>(*size, "height", "size"), out.size.height);
    take(integer_member<int32_t>(*work_position, "x", "workArea.position"),
         out.work_area.position.x);
    take(integer_member<int32_t>(*work_position, "y", "workArea.position"),
         out.work_area.position.y);
    take(integer_member<uint32_t>(*work_size, "width", "workArea.size"), out.work_area.size.width);
    take(integer_member<uint32_t>(*work_size, "height", "workArea.size"),
         out.work_area.size.height);
    // `out` may be half filled here, so a held error must leave the function before anything below
    // can return it.
    TRY(std::move(error));
    // An absent factor keeps the Monitor's default, but an explicit null counts as given and is
    // refused as not a number.
    if (auto it = m.find("scaleFactor"); it != m.end()) {
        if (!it->is_number())
            return fail(ErrorKind::InvalidArgument, "field `monitor.scaleFactor` must be a number");
        out.scale_factor = it->get<double>();
    }
    if (auto it = m.find("primary"); it != m.end()) {
        if (!it->is_boolean())
            return fail(ErrorKind::InvalidArgument,
                        "field `monitor.primary` must be true or false");
        out.primary = it->get<bool>();
    }
    return out;
}

// Null gives an empty optional, which stands for having no main screen. Otherwise both frames and
// all four insets are required, and only the two auxiliary areas may be left out.
Result<std::optional<platform::MainScreen>> main_screen_value(const Json& s) {
    if (s.is_null()) return std::optional<platform::MainScreen>{};
    if (!s.is_object())
        return fail(ErrorKind::InvalidArgument, "field `screen` must be null or an object");
    platform::MainScreen screen;
    auto frame = TRY(rect_member(s, "frame"));
    auto visible = TRY(rect_member(s, "visibleFrame"));
    auto insets = TRY(member(s, "safeAreaInsets", "screen"));
    // The insets are written straight into `screen`; that is harmless on failure, because the
    // local is then discarded.
    for (auto [key, field] : {std::pair{"top", &screen.safe_area_insets.top},
                              std::pair{"left", &screen.safe_area_insets.left},
                              std::pair{"bottom", &screen.safe_area_insets.bottom},
                              std::pair{"right", &screen.safe_area_insets.right}}) {
        auto n = TRY(number_member(*insets, key, "safeAreaInsets"));
        *field = n;
    }
    auto left = TRY(optional_rect_member(s, "auxiliaryTopLeftArea"));
    auto right = TRY(optional_rect_member(s, "auxiliaryTopRightArea"));
    screen.frame = frame;
    screen.visible_frame = visible;
    screen.auxiliary_top_left_area = left;
    screen.auxiliary_top_right_area = right;
    return std::optional<platform::MainScreen>(screen);
}

Json menu_json(const platform::Menu& menu) {
    Json items = Json::array();
    for (const auto& item : menu) {
        Json j = Json::object();
        // A separator carries only its flag, with no id or label, so a reader must look for
        // "separator" before reading the other keys.
        if (item.separator) {
            j["separator"] = true;
        } else {
            j["id"] = item.id;
            j["label"] = item.label;
        }
        items.push_back(std::move(j));
    }
    return items;
}

Json tray_json(const platform::headless::TrayState& tray) {
    Json j = Json::object();
    // An unset title becomes null, which keeps it distinct from a title that is set but empty.
    j["title"] = tray.title ? Json(*tray.title) : Json(nullptr);
    j["tooltip"] = tray.tooltip;
    j["menu"] = menu_json(tray.menu);
    Json image = Json::object();
    image["width"] = tray.image.width;
    image["height"] = tray.image.height;
    // Raw pixel bytes are not valid JSON text, hence base64. The width and height go with them
    // because the encoded string does not tell where a row ends.
    image["rgba"] = base64_encode(tray.image.rgba);
    j["image"] = std::move(image);
    return j;
}

}  // namespace

// The ops that act on the app read their whole request first, so a refused request returns its
// error before the app is touched.
void register_tray_ops(Driver& driver) {
    driver.add_op("tray",
                  [](Driver& d, const Json&) -> Result<Json> { return tray_json(d.app().tray()); });
    driver.add_op("trayEvent", [](Driver& d, const Json& r) -> Result<Json> {
        auto event = TRY(tray_event(r));
        d.app().tray_event(event);
        return Json(nullptr);
    });
    driver.add_op("menuEvent", [](Driver& d, const Json& r) -> Result<Json> {
        // "app-quit" asks the application to exit; the driver stops after this answer.
        auto id = TRY(Driver::string_field(r, "id"));
        d.app().menu_event(id);
        return Json(nullptr);
    });
    driver.add_op("monitors", [](Driver& d, const Json& r) -> Result<Json> {
        const Json* list = TRY(Driver::required_field(r, "monitors"));
        if (!list->is_array())
            return fail(ErrorKind::InvalidArgument, "field `monitors` must be an array");
        // The list is built in full before it replaces the app's monitors: if the third of three
        // entries is bad, none is applied. An empty array is accepted and passes on an empty list.
        std::vector<platform::Monitor> monitors;
        for (const Json& m : *list) {
            auto monitor = TRY(monitor_value(m));
            monitors.push_back(std::move(monitor));
        }
        d.app().set_monitors(std::move(monitors));
        return Json(nullptr);
    });
    driver.add_op("mainScreen", [](Driver& d, const Json& r) -> Result<Json> {
        const Json* given = TRY(Driver::required_field(r, "screen"));
        auto screen = TRY(main_screen_value(*given));
        d.app().set_main_screen(std::move(screen));
        return Json(nullptr);
    });
}

}  // namespace tandlet::headless
