#include "updater/updater.h"

#include <fmt/format.h>

#include "updater/https_get.h"
#include "updater/install.h"
#include "updater/minisign.h"
#include "updater/release_comment.h"

namespace tandlet::updater {

namespace {

// One install at a time in the whole process, whichever window or state asks: a second one
// is refused at once rather than queued behind a download that may take minutes.
std::mutex& install_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::uint32_t UpdaterState::hold(PendingUpdate update) {
    std::lock_guard lock(mutex_);
    std::uint32_t rid = next_rid_++;
    held_.emplace(rid, std::move(update));
    return rid;
}

std::optional<PendingUpdate> UpdaterState::find(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = held_.find(rid);
    if (it == held_.end()) return std::nullopt;
    return it->second;
}

void UpdaterState::release(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    held_.erase(rid);
}

Result<Json> check_for_update(UpdaterState& state, long timeout_ms) {
    const UpdaterConfig& config = state.config();
    if (!config.self_update)
        return fail(ErrorKind::Refused,
                    fmt::format("Update check refused: {}", kPackageManagedReason));
    auto current = TRY(parse_semver(config.current_version));

    std::string body;
    HttpsGet get{.url = config.endpoint,
                 .ca_file = config.ca_file,
                 .timeout_ms = timeout_ms,
                 .max_bytes = config.max_manifest_bytes,
                 .on_start = {},
                 .on_chunk = [&](const char* data, std::size_t size) -> Status {
                     body.append(data, size);
                     return {};
                 },
                 .should_stop = state.should_stop()};
    TRY(https_get(get, "Update check"));

    auto manifest = TRY(parse_manifest(body));
    if (compare_semver(manifest.semver, current) <= 0) return Json(nullptr);
    auto artefact = TRY(platform_artefact(manifest, config.platform_key));

    std::uint32_t rid = state.hold({manifest.version, std::move(artefact)});
    Json update = Json::object();
    update["rid"] = rid;
    update["currentVersion"] = config.current_version;
    update["version"] = manifest.version;
    update["date"] = manifest.pub_date ? Json(*manifest.pub_date) : Json(nullptr);
    update["body"] = manifest.notes ? Json(*manifest.notes) : Json(nullptr);
    return update;
}

Status download_and_install(UpdaterState& state, std::uint32_t rid, long timeout_ms,
                            const ProgressSink& progress) {
    const UpdaterConfig& config = state.config();
    if (!config.self_update)
        return fail(ErrorKind::Refused,
                    fmt::format("Update download refused: {}", kPackageManagedReason));
    auto pending = state.find(rid);
    if (!pending) return fail(ErrorKind::NotFound, "No checked update is available");
    std::unique_lock installing(install_lock(), std::try_to_lock);
    if (!installing.owns_lock())
        return fail(ErrorKind::Refused,
                    "Could not install the update: another update is being installed");
    // Key and signature are read before any byte is fetched: a broken one needs no download.
    auto key = TRY(parse_public_key(config.public_key));
    auto signature = TRY(parse_signature(pending->artefact.signature));
    // The manifest is not signed; the trusted comment is. It must name the offered version
    // and this platform, and that version must be newer than this program: no older build,
    // nor another machine's, under a newer number.
    if (Status vouched = verify_trusted_comment(key, signature); !vouched) return vouched;
    if (Status release = check_release_comment(signature.trusted_comment, pending->version,
                                               config.platform_key, config.current_version);
        !release)
        return release;
    auto target = TRY(install_target(config.target));
    if (Status replaceable = check_replaceable(target); !replaceable) return replaceable;

    // The bytes wait on disk, not in memory, until the signature has been checked.
    auto contents = TRY(SpoolFile::create());
    Prehash digest;
    auto event = [&](const char* name) {
        Json payload = Json::object();
        payload["rid"] = rid;
        payload["event"] = name;
        return payload;
    };
    HttpsGet get{.url = pending->artefact.url,
                 .ca_file = config.ca_file,
                 .timeout_ms = timeout_ms,
                 .max_bytes = config.max_download_bytes,
                 .on_start =
                     [&](std::optional<std::uint64_t> length) {
                         Json started = event("Started");
                         if (length) started["contentLength"] = *length;
                         if (progress) progress(started);
                     },
                 .on_chunk = [&](const char* data, std::size_t size) -> Status {
                     if (Status kept = contents.append(data, size); !kept) return kept;
                     digest.update(data, size);
                     Json chunk = event("Progress");
                     chunk["chunkLength"] = size;
                     if (progress) progress(chunk);
                     return {};
                 },
                 .should_stop = state.should_stop()};
    TRY(https_get(get, "Update download"));
    if (progress) progress(event("Finished"));

    // Nothing is written beside the program until the signature holds.
    if (Status verified = verify_prehashed(key, signature, digest.finish()); !verified)
        return verified;
    return replace_executable(target, contents, key, signature);
}

}  // namespace tandlet::updater
