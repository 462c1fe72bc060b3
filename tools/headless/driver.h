#pragma once
// tandlet-headless: the whole back end on the in-memory platform, driven by one JSON
// request per line. Each request answers with its event lines, then one result line.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "platform/headless/headless_app.h"
#include "whole_number.h"

namespace tandlet::headless {

class Driver;
using DriverOp = std::function<Result<Json>(Driver&, const Json& request)>;

class Driver {
  public:
    Driver(std::filesystem::path config_dir, std::filesystem::path data_dir);

    // Builds the back end and runs the set-up hook; the lines are the start-up output.
    Result<std::vector<std::string>> start();
    std::vector<std::string> handle_line(const std::string& line);
    // Set once a request asked the application to exit.
    std::optional<int> exit_code() const { return app_.exit_code(); }

    platform::headless::HeadlessApp& app() { return app_; }
    void add_op(const std::string& name, DriverOp op) { ops_[name] = std::move(op); }

    // Request field helpers: errors name the missing or mistyped field.
    // The value at `key`, whatever its type, or "missing field `key`".
    static Result<const Json*> required_field(const Json& request, const char* key);
    template <std::integral T>
    static Result<T> integer_field(const Json& request, const char* key) {
        const Json* value = TRY(required_field(request, key));
        return whole_number_field<T>(*value, key);
    }
    static Result<std::string> string_field(const Json& request, const char* key);
    static Result<double> number_field(const Json& request, const char* key);
    static Result<bool> bool_field(const Json& request, const char* key);

  private:
    Result<Json> run_op(const Json& request);
    void collect_events(std::vector<std::string>& out);

    platform::headless::HeadlessApp app_;
    std::map<std::string, DriverOp> ops_;
    std::mutex events_mutex_;
    std::vector<std::string> pending_events_;
};

// Op groups, each in its own file.
void register_core_ops(Driver& driver);
void register_pet_ops(Driver& driver);
void register_tray_ops(Driver& driver);
void register_appearance_ops(Driver& driver);
void register_notification_ops(Driver& driver);
void register_quiet_desktop_ops(Driver& driver);
void register_presence_ops(Driver& driver);

}  // namespace tandlet::headless
