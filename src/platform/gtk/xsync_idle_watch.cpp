/*
 * Turns the X server's idle counter into idle and active signals. Starting a watch checks for X11,
 * the SYNC extension and the counter, then installs a GDK event filter and arms the idle alarm.
 * From there the filter alternates: when one alarm fires, it arms the opposite one and then calls
 * the callback. The filter is given the address of the alarm state, which the watch owns on the
 * heap, so the filter has to be removed before that state is freed.
 */
#include "platform/gtk/xsync_idle_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

namespace tandlet::platform::gtk {

namespace {

// SYNC carries a 64-bit number as a signed high half and an unsigned low half: 300000 becomes 0
// and 300000, while -1 becomes -1 and 0xFFFFFFFF.
XSyncValue sync_value(int64_t value) {
    XSyncValue v;
    XSyncIntsToValue(&v, unsigned(value & 0xFFFFFFFF), int(value >> 32));
    return v;
}

// The reverse of sync_value. The low half is unsigned, so widening it cannot spread a sign bit
// over the high half.
int64_t plain_value(const XSyncValue& v) {
    return (int64_t(XSyncValueHigh32(v)) << 32) | int64_t(XSyncValueLow32(v));
}

}  // namespace

struct XSyncIdleWatch::Alarms {
    Display* display = nullptr;
    // The server assigns extension event numbers at run time, so the alarm event is recognised as
    // this base plus XSyncAlarmNotify.
    int event_base = 0;
    XSyncCounter counter = None;
    int64_t idle_after_ms = 0;
    XSyncAlarm idle = None;    // the counter climbed to the threshold
    XSyncAlarm active = None;  // input set it back below
    Changed changed;

    // (Re)arms an alarm on the counter: `value` crossed upwards or downwards.
    void arm(XSyncAlarm& alarm, int64_t value, XSyncTestType test) {
        XSyncAlarmAttributes attributes;
        std::memset(&attributes, 0, sizeof attributes);
        attributes.trigger.counter = counter;
        attributes.trigger.value_type = XSyncAbsolute;
        attributes.trigger.test_type = test;
        attributes.trigger.wait_value = sync_value(value);
        // With a zero delta the threshold stays where it was set when the alarm fires.
        attributes.delta = sync_value(0);
        attributes.events = True;
        const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCATestType |
                                   XSyncCAValue | XSyncCADelta | XSyncCAEvents;
        // Changing an alarm makes it active again after it fired.
        if (alarm == None)
            alarm = XSyncCreateAlarm(display, mask, &attributes);
        else
            XSyncChangeAlarm(display, alarm, mask, &attributes);
        // Xlib buffers requests and no reply is awaited here, so without the flush the alarm could
        // reach the server late.
        XFlush(display);
    }

    // Sees the native events before GDK handles them. Its own two alarms are consumed; everything
    // else must be passed on, or other parts of the process would miss their events.
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<Alarms*>(data);
        const auto* event = static_cast<XEvent*>(native);
        if (event->type != self->event_base + XSyncAlarmNotify) return GDK_FILTER_CONTINUE;
        const auto* alarm = reinterpret_cast<const XSyncAlarmNotifyEvent*>(event);
        // An alarm not created yet is None, so None must never count as a match. With a threshold
        // of 300000 the active alarm waits at 299999, which the counter passes on its way down
        // when input resets it.
        if (alarm->alarm == self->idle && alarm->alarm != None) {
            // Back is the counter falling below where it stood at the threshold.
            self->arm(self->active, self->idle_after_ms - 1, XSyncNegativeTransition);
            self->changed(PresenceSignal::Idle);  // last: the handler may end this watch
            return GDK_FILTER_REMOVE;
        }
        if (alarm->alarm == self->active && alarm->alarm != None) {
            self->arm(self->idle, self->idle_after_ms, XSyncPositiveTransition);
            // Last here too: after the callback `self` may be gone.
            self->changed(PresenceSignal::Active);
            return GDK_FILTER_REMOVE;
        }
        return GDK_FILTER_CONTINUE;
    }
};

std::unique_ptr<XSyncIdleWatch> XSyncIdleWatch::start(int64_t idle_after_ms, Changed changed,
                                                      std::string& why_not) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) {
        why_not = "the display is not X11";
        return nullptr;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // XSyncInitialize has to succeed before the other SYNC calls may be used, so both checks come
    // before the counters are listed.
    if (!XSyncQueryExtension(display, &event_base, &error_base) ||
        !XSyncInitialize(display, &major, &minor)) {
        why_not = "the X server has no SYNC extension";
        return nullptr;
    }
    XSyncCounter counter = None;
    int count = 0;
    if (XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(counters[i].name, "IDLETIME") == 0) counter = counters[i].counter;
        XSyncFreeSystemCounterList(counters);
    }
    if (counter == None) {
        why_not = "the X server has no IDLETIME counter";
        return nullptr;
    }
    std::unique_ptr<XSyncIdleWatch> watch(new XSyncIdleWatch());
    watch->alarms_ = std::make_unique<Alarms>();
    Alarms& a = *watch->alarms_;
    a.display = display;
    a.event_base = event_base;
    a.counter = counter;
    a.idle_after_ms = idle_after_ms;
    a.changed = std::move(changed);
    // A null window makes the filter see events for the whole application. `a` lives on the heap,
    // so its address stays valid when the watch is returned.
    gdk_window_add_filter(nullptr, &Alarms::filter, &a);
    // Only the idle alarm is armed here. The active one stays None until the idle alarm first
    // fires.
    a.arm(a.idle, idle_after_ms, XSyncPositiveTransition);
    return watch;
}

// The filter goes first, since a later event would otherwise reach it with a freed pointer. The
// active alarm may never have been created, hence the None tests.
XSyncIdleWatch::~XSyncIdleWatch() {
    if (!alarms_) return;
    gdk_window_remove_filter(nullptr, &Alarms::filter, alarms_.get());
    if (alarms_->idle != None) XSyncDestroyAlarm(alarms_->display, alarms_->idle);
    if (alarms_->active != None) XSyncDestroyAlarm(alarms_->display, alarms_->active);
    XFlush(alarms_->display);
}

int64_t XSyncIdleWatch::inactive_ms() const {
    XSyncValue value;
    // A failed query reads as 0, the same as input having just arrived.
    if (!XSyncQueryCounter(alarms_->display, alarms_->counter, &value)) return 0;
    return plain_value(value);
}

}  // namespace tandlet::platform::gtk
