#pragma once
// The self-updater behind the pages' `updater:*` facilities: a check holds the offered
// release under a resource id until the page downloads and installs it or closes it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "updater/config.h"
#include "updater/manifest.h"

namespace tandlet::updater {

inline constexpr long kDefaultCheckTimeoutMs = 15000;
inline constexpr long kDefaultDownloadTimeoutMs = 300000;

// Why a copy without self-update refuses to check or download; the update window knows it by
// "package manager" and tells the user where updates come from instead.
inline constexpr const char* kPackageManagedReason =
    "this copy of Tandlet is updated by the system's package manager";

struct PendingUpdate {
    std::string version;
    Artefact artefact;
};

// Managed state: the configuration and the updates that checks found.
class UpdaterState {
  public:
    // `should_stop` tells a running check or download to give up (the program is ending).
    explicit UpdaterState(UpdaterConfig config, std::function<bool()> should_stop = {})
        : config_(std::move(config)), should_stop_(std::move(should_stop)) {}

    const UpdaterConfig& config() const { return config_; }
    const std::function<bool()>& should_stop() const { return should_stop_; }

    std::uint32_t hold(PendingUpdate update);
    std::optional<PendingUpdate> find(std::uint32_t rid) const;
    void release(std::uint32_t rid);

  private:
    const UpdaterConfig config_;
    const std::function<bool()> should_stop_;
    mutable std::mutex mutex_;
    std::uint32_t next_rid_ = 1;
    std::map<std::uint32_t, PendingUpdate> held_;
};

// null when the manifest offers nothing newer, else {rid, currentVersion, version, date, body}.
// Without self-update it fails at once, before any network access.
Result<Json> check_for_update(UpdaterState& state, long timeout_ms);

// Progress as the page hears it: {rid, event: "Started", contentLength?}, {rid, event:
// "Progress", chunkLength}, {rid, event: "Finished"}.
using ProgressSink = std::function<void(const Json& progress)>;

// Downloads the held update, verifies its signature and only then replaces the executable.
// A folder the executable cannot be replaced in is reported before anything is fetched.
Status download_and_install(UpdaterState& state, std::uint32_t rid, long timeout_ms,
                            const ProgressSink& progress);

}  // namespace tandlet::updater
