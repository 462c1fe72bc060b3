/*
 * Launches the program at TANDLET_BINARY through GSubprocess and turns GLib's asynchronous calls
 * into plain return values: a callback sets a flag and spin_until waits for it. The one-shot run
 * and the long-running class share the two helpers that build the launcher and the argument list.
 * Both ask for the exit status only once the process identifier is null, which is how GIO shows
 * that the child has ended. A failed start is recorded as a test failure and leaves a result or
 * object that answers with empty values.
 */
#include "program_runs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "main_loop.h"

namespace tandlet::desktop_test {

namespace {

// The child inherits this process's environment apart from the listed changes, applied in order,
// so a later entry for the same name wins. {"A", nullopt} removes A, while {"A", ""} sets it to an
// empty string. The caller owns the returned launcher.
GSubprocessLauncher* launcher_for(const EnvChanges& env, GSubprocessFlags flags) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(flags);
    for (const auto& [name, value] : env) {
        if (value)
            g_subprocess_launcher_setenv(launcher, name.c_str(), value->c_str(), TRUE);
        else
            g_subprocess_launcher_unsetenv(launcher, name.c_str());
    }
    return launcher;
}

// The pointers borrow from `args`, which must outlive the result. {"--start"} becomes
// {TANDLET_BINARY, "--start", nullptr}; spawnv finds the end by the null.
std::vector<const char*> argv_for(const std::vector<std::string>& args) {
    std::vector<const char*> argv{TANDLET_BINARY};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return argv;
}

// GLib permits asking for the exit status only after a normal exit, so a child ended by a signal
// gives -1. Call it only once the process has ended.
int exit_status_of(GSubprocess* process) {
    return g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -1;
}

}  // namespace

Finished run_program(const std::vector<std::string>& args, const EnvChanges& env) {
    GSubprocessLauncher* launcher = launcher_for(
        env, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
    GError* error = nullptr;
    auto argv = argv_for(args);
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    Finished finished;
    if (!process) {
        ADD_FAILURE() << "cannot start the program: " << error->message;
        g_error_free(error);
        return finished;
    }
    // The callback writes into this stack frame through a pointer, so the function has to stay
    // here until `done` is set.
    struct Pending {
        bool done = false;
        char* out = nullptr;
        char* err = nullptr;
    } pending;
    // Both pipes are drained together; reading one after the other could leave the child blocked
    // on a full second pipe.
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &p->out, &p->err,
                                                 nullptr);
            p->done = true;
        },
        &pending);
    if (!spin_until([&] { return pending.done; }, std::chrono::seconds(60))) {
        // Killing the child closes its pipe ends, which lets the outstanding read complete. Output
        // gathered up to then is still returned.
        g_subprocess_force_exit(process);
        spin_until([&] { return pending.done; });
        ADD_FAILURE() << "the program did not end";
    }
    // The output ends at the exit; the status may come a moment later.
    spin_until([&] { return g_subprocess_get_identifier(process) == nullptr; });
    finished.status = exit_status_of(process);
    finished.out = pending.out ? pending.out : "";
    finished.err = pending.err ? pending.err : "";
    g_free(pending.out);
    g_free(pending.err);
    g_object_unref(process);
    return finished;
}

RunningProgram::RunningProgram(const std::vector<std::string>& args, const EnvChanges& env) {
    char name[] = "/tmp/tandlet-err-XXXXXX";
    int fd = g_mkstemp(name);
    // Only the path is needed: g_mkstemp has filled in the X's and created the file, and the
    // launcher opens it again by name.
    if (fd >= 0) close(fd);
    err_path_ = name;
    // Standard error goes to a file so that err() can look at it while the program runs, and so
    // that it cannot fill a pipe nobody reads.
    GSubprocessLauncher* launcher = launcher_for(env, G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    g_subprocess_launcher_set_stderr_file_path(launcher, err_path_.c_str());
    GError* error = nullptr;
    auto argv = argv_for(args);
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
        ADD_FAILURE() << "cannot start the program: " << error->message;
        g_error_free(error);
        return;
    }
    out_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
}

RunningProgram::~RunningProgram() {
    if (process_ && running()) {
        g_subprocess_force_exit(process_);
        // Waiting after the kill lets the exit be noticed before the references are dropped.
        wait();
    }
    if (out_) g_object_unref(out_);
    if (process_) g_object_unref(process_);
    std::remove(err_path_.c_str());
}

std::optional<std::string> RunningProgram::read_line() {
    if (!out_) return std::nullopt;
    struct Pending {
        bool done = false;
        std::optional<std::string> line;
    } pending;
    g_data_input_stream_read_line_async(
        out_, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            gsize length = 0;
            char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result,
                                                              &length, nullptr);
            // A null line means the end of the stream and leaves `line` unset; an empty line is a
            // present "" without its newline.
            if (line) p->line = std::string(line, length);
            g_free(line);
            p->done = true;
        },
        &pending);
    if (!spin_until([&] { return pending.done; }, std::chrono::seconds(30))) {
        // The callback still points at `pending`: end the program so that it comes.
        g_subprocess_force_exit(process_);
        spin_until([&] { return pending.done; }, std::chrono::seconds(30));
        return std::nullopt;
    }
    return pending.line;
}

bool RunningProgram::running() {
    return process_ && g_subprocess_get_identifier(process_) != nullptr;
}

std::string RunningProgram::pid() const {
    const char* id = process_ ? g_subprocess_get_identifier(process_) : nullptr;
    return id ? id : "";
}

// Nothing means that the program never started or still runs after 30 seconds; it is not killed
// here. A program ended by a signal gives -1.
std::optional<int> RunningProgram::wait() {
    if (!process_) return std::nullopt;
    if (!spin_until([&] { return !running(); }, std::chrono::seconds(30))) return std::nullopt;
    return exit_status_of(process_);
}

std::string RunningProgram::err() const {
    std::ifstream in(err_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An unreachable bus or a failed call also counts as false, so false does not prove that the bus
// denied an owner.
bool name_on_bus(const char* name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    // The "b" format writes a gboolean, which is as wide as an int, so a C++ bool would be too
    // small.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// Blocks until the command ends and ignores its exit status. A command that wants its error text
// in the result redirects it itself with 2>&1.
std::string shell(const std::string& command) {
    gchar* out = nullptr;
    const gchar* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                 nullptr, &out, nullptr, nullptr, nullptr);
    std::string text = out ? out : "";
    g_free(out);
    return text;
}

}  // namespace tandlet::desktop_test
