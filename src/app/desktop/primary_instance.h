#pragma once
// The running instance of the desktop program. GtkApplication makes the first launch of a
// session the primary instance: its start-up builds the application, and every command line,
// its own and those that later launches hand over on the session bus, is carried out here.
// Printing through the command line object reaches the launching process's terminal.
#include <gtk/gtk.h>

#include <memory>

#include "app/desktop/fallback_window.h"
#include "app/desktop/timer_bus.h"
#include "platform/gtk/display_route.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/owned.h"

namespace tandlet::app::desktop {

class PrimaryInstance {
  public:
    PrimaryInstance(platform::gtk::DisplayRoute route, platform::gtk::GtkAppOptions options)
        : route_(route), options_(options) {}
    ~PrimaryInstance();
    PrimaryInstance(const PrimaryInstance&) = delete;
    PrimaryInstance& operator=(const PrimaryInstance&) = delete;

    void attach(GtkApplication* application);
    // The application, once this process became the primary instance and started it.
    platform::gtk::GtkApp* app() const { return app_.get(); }
    // Its session bus connection, or null (no bus: a single instance of its own).
    GDBusConnection* bus() const { return bus_.get(); }

  private:
    static void on_startup(GApplication* application, gpointer data);
    static int on_command_line(GApplication* application, GApplicationCommandLine* command_line,
                               gpointer data);
    void start(GApplication* application);
    void start_presentation(GDBusConnection* bus);
    int carry_out(GApplicationCommandLine* command_line);
    void present();

    platform::gtk::DisplayRoute route_;
    platform::gtk::GtkAppOptions options_;
    std::unique_ptr<platform::gtk::GtkApp> app_;
    bool failed_ = false;  // the start failed: the program ends with status 1
    platform::gtk::Owned<GDBusConnection> bus_;
    std::unique_ptr<FallbackWindow> fallback_;
    std::unique_ptr<TimerBusService> timer_bus_;
};

}  // namespace tandlet::app::desktop
