/*
 * Runs each scheduled step as its own GLib source on the default main context. schedule() files
 * the source in a mutex-guarded table and attaches it; dispatch() runs the step, then re-arms the
 * same source with the returned deadline or lets it end. The table and the context hold separate
 * references, and finalize() deletes the step when the last one goes.
 */
#include "platform/gtk/main_loop_scheduler.h"

#include <exception>

#include "common/diagnostics.h"

namespace tandlet::platform::gtk {

namespace {

// Ready times are GLib monotonic microseconds; deadlines are the seam's milliseconds of the
// same clock (App::monotonic_ms).
gint64 ready_time(int64_t deadline_ms) {
    // Milliseconds to microseconds: 1500 becomes 1500000.
    return gint64(deadline_ms) * 1000;
}

}  // namespace

// The GSource must stay the first member, because GLib allocates the whole struct and passes back
// a GSource pointer that is cast to this type.
struct MainLoopScheduler::StepSource {
    GSource source;
    MainLoopScheduler* owner;
    TaskId task;
    ScheduledStep* step;
};

MainLoopScheduler::~MainLoopScheduler() {
    std::map<TaskId, SourceRef> sources;
    {
        // The table is emptied under the lock but destroyed outside it: releasing a source can run
        // the destructors of a step's captures, which may call back into the scheduler.
        std::lock_guard lock(mutex_);
        sources.swap(sources_);
    }
    for (auto& [task, source] : sources) g_source_destroy(source.get());
}

TaskId MainLoopScheduler::schedule(int64_t deadline_ms, ScheduledStep step) {
    static GSourceFuncs funcs = {nullptr, nullptr, dispatch, finalize, nullptr, nullptr};
    GSource* source = g_source_new(&funcs, sizeof(StepSource));
    auto* s = reinterpret_cast<StepSource*>(source);
    s->owner = this;
    s->step = new ScheduledStep(std::move(step));
    g_source_set_name(source, "tandlet scheduled step");
    g_source_set_ready_time(source, ready_time(deadline_ms));
    // Held through the attach: the main loop may dispatch the step at once on another thread, and
    // its forget() must wait until the table entry exists.
    std::lock_guard lock(mutex_);
    s->task = next_++;
    sources_.emplace(s->task, SourceRef(source));
    g_source_attach(source, nullptr);
    return s->task;
}

MainLoopScheduler::SourceRef MainLoopScheduler::take(TaskId task) {
    std::lock_guard lock(mutex_);
    auto it = sources_.find(task);
    // Whoever takes the entry first gets the reference, so cancelling twice or after the end does
    // nothing.
    if (it == sources_.end()) return nullptr;
    SourceRef source = std::move(it->second);
    sources_.erase(it);
    return source;
}

void MainLoopScheduler::cancel(TaskId task) {
    if (SourceRef source = take(task)) g_source_destroy(source.get());
}

void MainLoopScheduler::forget(TaskId task) {
    take(task);  // our reference goes; the source ends on its own
}

gboolean MainLoopScheduler::dispatch(GSource* source, GSourceFunc, gpointer) {
    auto* s = reinterpret_cast<StepSource*>(source);
    std::optional<int64_t> next;
    // A step that throws must not take the main loop down; it ends instead.
    try {
        // If the step throws, next stays empty and the source ends like a finished one.
        next = (*s->step)();
    } catch (const std::exception& e) {
        report_failure("scheduled step failed", e.what());
    } catch (...) {
        report_failure("scheduled step failed", "unknown exception");
    }
    // Tested before s->owner is used, since the scheduler's destructor also destroys sources.
    if (g_source_is_destroyed(source)) return G_SOURCE_REMOVE;  // cancelled while it ran
    if (!next) {
        s->owner->forget(s->task);
        return G_SOURCE_REMOVE;
    }
    // The deadline is absolute; one already past makes the source ready again at once.
    g_source_set_ready_time(source, ready_time(*next));
    return G_SOURCE_CONTINUE;
}

void MainLoopScheduler::finalize(GSource* source) {
    delete reinterpret_cast<StepSource*>(source)->step;
}

}  // namespace tandlet::platform::gtk
