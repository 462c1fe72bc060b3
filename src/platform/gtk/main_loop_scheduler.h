#pragma once
// The seam's scheduler on the GLib main loop: one source per step, woken at the step's
// deadline on GLib's monotonic clock (g_source_set_ready_time), so nothing wakes the
// program between deadlines and a step that ran late does not push the next one back.
#include <glib.h>

#include <map>
#include <mutex>

#include "platform/gtk/owned.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

class MainLoopScheduler : public Scheduler {
  public:
    MainLoopScheduler() = default;
    ~MainLoopScheduler() override;
    MainLoopScheduler(const MainLoopScheduler&) = delete;
    MainLoopScheduler& operator=(const MainLoopScheduler&) = delete;

    TaskId schedule(int64_t deadline_ms, ScheduledStep step) override;
    void cancel(TaskId task) override;

  private:
    struct StepSource;
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
    static void finalize(GSource* source);
    void forget(TaskId task);
    // Removes the task's source from the table and hands over its reference; null when gone.
    using SourceRef = Owned<GSource, g_source_unref>;
    SourceRef take(TaskId task);

    std::mutex mutex_;
    std::map<TaskId, SourceRef> sources_;  // each holds our reference until it ends
    TaskId next_ = 1;
};

}  // namespace tandlet::platform::gtk
