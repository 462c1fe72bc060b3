/*
 * Plays event sounds through one libcanberra context and asks the notification server whether it
 * plays sounds itself. The context is made by the first play, reused by later ones and destroyed
 * with the object. The capability query goes over the session bus and touches none of that state.
 */
#include "platform/gtk/canberra_event_sound.h"

#include <canberra.h>
#include <gio/gio.h>

#include "common/identity.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/session_bus_calls.h"

namespace tandlet::platform::gtk {

CanberraEventSound::~CanberraEventSound() {
    if (context_) ca_context_destroy(context_);
}

bool CanberraEventSound::notifications_play_sounds() {
    auto reply =
        call_on_session_bus("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                            "org.freedesktop.Notifications", "GetCapabilities", nullptr, "(as)");
    // A server that cannot say is not trusted to play it.
    if (!reply) return false;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(reply->get(), "(as)", &iter);
    const char* capability = nullptr;
    // The "&s" strings are borrowed from the reply, which outlives the loop, so the early return
    // has nothing to free.
    while (g_variant_iter_next(iter, "&s", &capability))
        if (std::string_view(capability) == "sound") return true;
    return false;
}

Status CanberraEventSound::play(const std::string& sound) {
    // Held through creation and playing, so that two first sounds at once share one context.
    std::lock_guard lock(mutex_);
    if (!context_) {
        if (int e = ca_context_create(&context_); e != CA_SUCCESS) {
            // Left null, so the next play tries again and the destructor skips it.
            context_ = nullptr;
            return fail(ca_strerror(e));
        }
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, identity::kName,
                                CA_PROP_APPLICATION_ID, identity::kAppId, nullptr);
    }
    const std::string name = freedesktop_sound_name(sound);
    // Played once, without waiting: the sound server mixes it at the event volume.
    int e = ca_context_play(context_, 0, CA_PROP_EVENT_ID, name.c_str(), CA_PROP_MEDIA_ROLE,
                            "event", CA_PROP_CANBERRA_XDG_THEME_NAME, "freedesktop",
                            CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
    if (e != CA_SUCCESS) return fail(ca_strerror(e));
    return {};
}

}  // namespace tandlet::platform::gtk
