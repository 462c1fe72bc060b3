// Driver ops for the pet: the sprite renderer, the tray pet worker and the desktop pet.
#include <memory>

#include <fmt/format.h>

#include "common/base64.h"
#include "desktop_pet/desktop_pet.h"
#include "driver.h"
#include "pet/pet.h"
#include "pet/pet_sprite.h"
#include "settings/settings_model.h"
#include "whole_number.h"

namespace tandlet::headless {

namespace {

// Reads a text field and turns it into an enum value with the given parser, which reports an
// unknown name as nullopt. A missing field or one that is not a string fails earlier, with the
// driver's own text, so the message here covers only unknown names and quotes them.
template <class T>
Result<T> named_value(const Json& request, const char* key,
                      std::optional<T> (*parse)(std::string_view)) {
    auto text = TRY(Driver::string_field(request, key));
    if (auto value = parse(text)) return *value;
    return fail(ErrorKind::InvalidArgument,
                fmt::format("field `{}` has an unknown value `{}`", key, text));
}

// The renderer's 64-bit frame counter, every value from 0 to 2^64 - 1.
Result<uint64_t> frame_counter(const Json& request) {
    // An absent counter means frame 0. A value that is not a number gets its own message, and
    // every other fault shares the one that asks for a whole number.
    const Json* given = find_field(request, "n");
    if (!given) return uint64_t(0);
    const auto n = whole_number<uint64_t>(*given);
    if (const uint64_t* counter = std::get_if<uint64_t>(&n)) return *counter;
    if (std::get<WholeNumberFault>(n) == WholeNumberFault::NotANumber)
        return fail(ErrorKind::InvalidArgument, "field `n` must be a number");
    return fail(ErrorKind::InvalidArgument, "field `n` must be a whole number from 0");
}

Result<platform::PetMouseType> mouse_type(const Json& request) {
    auto type = TRY(Driver::string_field(request, "type"));
    if (type == "down") return platform::PetMouseType::Down;
    if (type == "dragged") return platform::PetMouseType::Dragged;
    if (type == "up") return platform::PetMouseType::Up;
    return fail(ErrorKind::InvalidArgument,
                fmt::format("field `type` has an unknown value `{}`", type));
}

// Needs no driver, because the frame depends only on the request and the default settings.
Result<Json> render(const Json& r) {
    auto species =
        TRY(named_value<settings::PetSpecies>(r, "species", settings::pet_species_from_string));
    auto behavior = TRY(named_value<pet::PetBehavior>(r, "behavior", pet::pet_behavior_from_name));
    auto n = TRY(frame_counter(r));
    std::optional<std::string> countdown;
    // Null counts as no countdown here, the same as leaving the field out. The theme and
    // fixedOrigin fields below make no such exception: if present, they go through the type check.
    if (r.contains("countdown") && !r["countdown"].is_null()) {
        auto text = TRY(Driver::string_field(r, "countdown"));
        countdown = text;
    }
    // The fallback is the theme of the default settings, not the one currently set in the running
    // application, so the same request gives the renderer the same input whatever was changed
    // before.
    settings::PixelTheme theme = settings::default_app_settings().pixel_theme;
    if (r.contains("theme")) {
        auto named =
            TRY(named_value<settings::PixelTheme>(r, "theme", settings::pixel_theme_from_string));
        theme = named;
    }
    bool fixed_origin = false;
    if (r.contains("fixedOrigin")) {
        auto flag = TRY(Driver::bool_field(r, "fixedOrigin"));
        fixed_origin = flag;
    }
    // The view passed for the countdown points into the local string, which outlives the call.
    // Naming the optional type in the first arm gives both arms of the conditional a common type.
    pet::PetRgbaFrame frame =
        pet::pet_rgba_frame(species, behavior, n,
                            countdown ? std::optional<std::string_view>(*countdown) : std::nullopt,
                            theme, fixed_origin);
    return Json{
        {"width", frame.width}, {"height", frame.height}, {"rgba", base64_encode(frame.rgba)}};
}

// The event is delivered only once the type and all four coordinates have been read, so an
// incomplete request never reaches the pet.
Result<Json> desktop_pet_mouse(Driver& d, const Json& r) {
    auto type = TRY(mouse_type(r));
    platform::PetMouseEvent event;
    event.type = type;
    // The two arrays are paired by index: a new or moved entry must change in both, and the loop
    // bound of 4 must follow.
    double* fields[] = {&event.window_x, &event.window_y, &event.screen_x, &event.screen_y};
    const char* names[] = {"windowX", "windowY", "screenX", "screenY"};
    for (size_t i = 0; i < 4; ++i) {
        auto value = TRY(Driver::number_field(r, names[i]));
        *fields[i] = value;
    }
    d.app().pet().deliver_mouse(event);
    return Json(nullptr);
}

}  // namespace

void register_pet_ops(Driver& driver) {
    driver.add_op("render", [](Driver&, const Json& r) { return render(r); });

    // The worker's own frame counter, starting at 1 like the thread's.
    auto tray_frame = std::make_shared<uint64_t>(1);
    // The lambda owns a share of the counter, so the count outlives this function and stays common
    // to all copies of the handler.
    driver.add_op("menuBarPetStep", [tray_frame](Driver& d, const Json&) -> Result<Json> {
        // The old value is passed and the counter then moves on: the first request runs frame 1,
        // the second frame 2.
        pet::TrayPetStep step = pet::tray_pet_worker_step(d.app(), (*tray_frame)++);
        // Work the step put on the main queue is carried out before the reply is built.
        d.app().drain_main_queue();
        Json result = Json::object();
        result["width"] = step.frame.width;
        result["height"] = step.frame.height;
        result["title"] = step.frame.title ? Json(*step.frame.title) : Json(nullptr);
        result["behavior"] = pet::pet_behavior_name(step.behavior);
        result["rgba"] = base64_encode(step.frame.rgba);
        return result;
    });

    // The worker settings are fetched again for every step, so a change made by an earlier request
    // takes effect at the next one.
    driver.add_op("desktopPetStep", [](Driver& d, const Json&) -> Result<Json> {
        desktop_pet::desktop_pet_worker_step(d.app(),
                                             desktop_pet::desktop_pet_worker_settings(d.app()));
        d.app().drain_main_queue();
        return Json(nullptr);
    });

    // Changes nothing, and answers the same set of fields whether or not the pet exists or is
    // visible, so a reader should look at those two flags first.
    driver.add_op("desktopPet", [](Driver& d, const Json&) -> Result<Json> {
        const auto& pet = d.app().pet();
        const platform::Rect frame = pet.frame();
        Json result = Json::object();
        result["exists"] = pet.exists();
        result["visible"] = pet.visible();
        result["x"] = frame.x;
        // Reports the frame's far vertical edge instead of its origin: with y = 100 and a height
        // of 64 the answer is 164.
        result["y"] = frame.y + frame.height;
        result["width"] = frame.width;
        result["height"] = frame.height;
        result["rgba"] = base64_encode(pet.image().rgba);
        return result;
    });

    driver.add_op("desktopPetMouse", desktop_pet_mouse);
}

}  // namespace tandlet::headless
