#pragma once
// One owning handle for GLib, GObject, cairo and WebKit references that outlive a scope
// (members, lambda captures): the release runs when the owner goes, on every path. Within
// one scope, g_autoptr and g_autofree do the same.
#include <gio/gio.h>

#include <memory>

namespace tandlet::platform::gtk {

template <auto Release>
struct ReleaseWith {
    template <class T>
    void operator()(T* handle) const {
        Release(handle);
    }
};

// `Owned<GDBusConnection>` for a GObject; `Owned<cairo_t, cairo_destroy>` for the others.
template <class T, auto Release = g_object_unref>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

// For work in flight: the owner that lets it go cancels it first, so its callback never
// reaches a gone owner.
inline void cancel_and_unref(GCancellable* cancellable) {
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
}
using OwnedCancellable = Owned<GCancellable, cancel_and_unref>;

}  // namespace tandlet::platform::gtk
