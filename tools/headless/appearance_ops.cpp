// Driver ops for the accent colour the desktop reports and the appearance watcher.
#include <memory>
#include <optional>

#include "appearance/appearance_watcher.h"
#include "driver.h"

namespace tandlet::headless {

void register_appearance_ops(Driver& driver) {
    // {red, green, blue, alpha} sets the colour; {none: true} makes the desktop report none.
    driver.add_op("accent", [](Driver& d, const Json& r) -> Result<Json> {
        if (r.contains("none")) {
            auto none = TRY(Driver::bool_field(r, "none"));
            if (none) {
                d.app().set_accent(std::nullopt);
                return Json(nullptr);
            }
        }
        platform::AccentColor accent;
        for (auto [key, target] :
             {std::pair{"red", &accent.red}, std::pair{"green", &accent.green},
              std::pair{"blue", &accent.blue}, std::pair{"alpha", &accent.alpha}}) {
            auto value = TRY(Driver::number_field(r, key));
            *target = value;
        }
        d.app().set_accent(accent);
        return Json(nullptr);
    });
    // One watcher pass; the driver keeps the watcher's memory between passes. Answers the
    // snapshot announced, or null when nothing changed.
    auto last = std::make_shared<std::optional<appearance::AppearanceSnapshot>>();
    driver.add_op("appearanceStep", [last](Driver& d, const Json&) -> Result<Json> {
        auto announced = appearance::appearance_watcher_step(d.app(), *last);
        return announced ? appearance::to_json(*announced) : Json(nullptr);
    });
}

}  // namespace tandlet::headless
