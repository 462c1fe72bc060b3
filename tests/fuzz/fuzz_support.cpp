/*
 * Gives the fuzz targets a driver on empty folders and turns a failed check into an abort of the
 * process. The folders lie under one directory named after the process id, made on first use and
 * deleted when static objects are destroyed. A filter reads a request's count and dates before it
 * runs, so that targets can skip the costly ones.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/dates.h"
#include "updater/updater.h"

namespace tandlet::fuzz {

namespace fs = std::filesystem;

namespace {

class ScratchDir {
  public:
    ScratchDir() {
        std::error_code ec;
        fs::path base = "/dev/shm";
        // A /dev/shm that exists but cannot be written to also falls back to the system's
        // temporary folder, hence the access call beside the directory test.
        if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = fs::temp_directory_path();
        path_ = base / ("tandlet-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

// Any report ends the run, so that libFuzzer keeps the input that caused it; UBSAN_OPTIONS
// given in the environment come on top.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

void check(bool holds, std::string_view what, std::string_view detail) {
    if (holds) return;
    // The views need not end in a NUL, so each is printed with its length as the precision.
    std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", int(what.size()), what.data(),
                 int(detail.size()), detail.data());
    std::abort();
}

const fs::path& scratch_dir() {
    static const ScratchDir dir;
    return dir.path();
}

fs::path fresh_dir(std::string_view name) {
    fs::path dir = scratch_dir() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

bool asks_for_long_work(const Json& request) {
    if (!request.is_object()) return false;
    auto count = request.find("count");
    // Integer and fractional counts are both read as double: 1000 still runs, 1000.5 is skipped.
    if (count != request.end() && count->is_number() && count->get<double>() > 1000) return true;
    auto cmd = request.find("cmd");
    auto args = request.find("args");
    if (cmd == request.end() || *cmd != "focus_heatmap" || args == request.end() ||
        !args->is_object())
        return false;
    auto date_arg = [&](const char* key) -> std::optional<date::sys_days> {
        auto it = args->find(key);
        if (it == args->end() || !it->is_string()) return std::nullopt;
        auto day = history::parse_date_key(it->get<std::string>());
        return day ? std::optional(*day) : std::nullopt;
    };
    auto start = date_arg("startDate"), end = date_arg("endDate");
    // The difference is signed, so an end before its start never counts as long. A span of 3660
    // days runs and 3661 is skipped; a missing or unreadable date gives false.
    return start && end && (*end - *start).count() > 3660;
}

std::unique_ptr<headless::Driver> started_driver() {
    auto driver = std::make_unique<headless::Driver>(fresh_dir("config"), fresh_dir("data"));
    check(driver->start().ok(), "the driver starts");
    updater::UpdaterConfig offline = updater::embedded_config();
    offline.endpoint = "https://127.0.0.1:9/stable/latest.json";
    driver->app().manage(std::make_shared<updater::UpdaterState>(offline));
    return driver;
}

}  // namespace tandlet::fuzz
