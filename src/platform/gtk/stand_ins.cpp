/*
 * Keeps in memory what a desktop pet surface is given, without drawing it, and answers every
 * notification request with the same failure.
 */
#include "platform/gtk/stand_ins.h"

namespace tandlet::platform::gtk {

namespace {
constexpr const char* kNoNotifications = "notifications are not available yet";
}

Status DesktopPetStandIn::create(const RgbaImage& image) {
    exists_ = true;
    image_ = image;
    frame_.width = image.width ? double(image.width) : frame_.width;
    frame_.height = image.height ? double(image.height) : frame_.height;
    return {};
}

void DesktopPetStandIn::set_top_left(double x, double y) {
    frame_.x = x;
    // The given y is the top edge and the frame stores the opposite one: 500 with height 120 gives
    // 380.
    frame_.y = y - frame_.height;
}

Result<bool> UnavailableNotifier::request_authorization() {
    return fail(kNoNotifications);
}

Status UnavailableNotifier::post(const Notification&) {
    return fail(kNoNotifications);
}

}  // namespace tandlet::platform::gtk
