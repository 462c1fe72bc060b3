// The self-updater against a local HTTPS server with keys made by minisign (see
// support/release_server.h).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/facilities.h"
#include "support/recording_app.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "updater/config.h"
#include "updater/install.h"
#include "updater/minisign.h"
#include "updater/updater.h"

namespace tandlet {
namespace {

namespace fs = std::filesystem;
using test_support::base64;
using test_support::HttpsServer;
using test_support::KeyPair;
using test_support::make_keys;
using test_support::read_file;
using test_support::RecordingApp;
using test_support::release_comment;
using test_support::sign;
using test_support::signature_file;
using test_support::TempDir;
using test_support::write_file;

// A port that accepts connections and never answers.
class SilentPort {
  public:
    // Binds to port 0 so that the kernel picks a free port, then reads the chosen number back with
    // getsockname. Nothing calls accept: the kernel completes the TCP handshake for a listening
    // socket by itself, so a client connects and then waits for a TLS answer that does not come.
    SilentPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd_, (sockaddr*)&addr, len) == 0 && listen(fd_, 8) == 0 &&
            getsockname(fd_, (sockaddr*)&addr, &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~SilentPort() { close(fd_); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/x"; }
    // True when a client has connected (the connection waits, never accepted).
    bool contacted() const {
        // A listening socket polls as readable while a connection waits in its queue. The timeout
        // of 0 makes this a look at the present moment, not a wait.
        pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
        return poll(&waiting, 1, 0) > 0;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Stands in the install folder as the running program. The tests only compare its bytes. Updates
// are mostly built by appending a comment line to it, so that each release differs from the
// installed file and from the others.
const std::string kProgram = "#!/bin/sh\necho tandlet 0.3.0\n";
const std::string kPlatform = "linux-x86_64";

// Gives each test its own install folder, download folder and app, while the key pairs and the
// HTTPS server are made once for the whole suite. A typical test publishes a release, calls
// check() for a rid, passes the rid to install() and then looks at the program file, its folder
// and the progress events. Because the server is shared, the names served on it must differ
// between tests, which unique() takes care of.
class UpdaterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        shared_ = new Shared;
        shared_->keys = make_keys(shared_->dir.path(), "release");
        shared_->other_keys = make_keys(shared_->dir.path(), "other");
        shared_->server = std::make_unique<HttpsServer>(shared_->dir.path());
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }

    void SetUp() override {
        ASSERT_GT(server().port(), 0) << "openssl s_server did not start";
        install_dir_ = work_.path() / "bin";
        fs::create_directories(install_dir_);
        target_ = install_dir_ / "tandlet";
        write_file(target_, kProgram);
        // Differs from the mode a newly created file usually gets, so the test that compares modes
        // after an install can tell a kept mode from a default one.
        fs::permissions(target_, fs::perms(0750));
        // Must come after target_ is set, since config() copies that path into the configuration.
        use_config(config());
        // Downloads wait in the temporary folder; this one shows whether any is left there.
        spool_dir_ = work_.path() / "tmp";
        fs::create_directories(spool_dir_);
        const char* tmpdir = std::getenv("TMPDIR");
        // Copied into a string because the pointer from getenv may no longer be valid once setenv
        // has changed the variable.
        saved_tmpdir_ = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
        setenv("TMPDIR", spool_dir_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_tmpdir_)
            setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        // Checked after each test, failed installs included, so any path through the updater that
        // forgets its download shows up here.
        EXPECT_TRUE(fs::is_empty(spool_dir_)) << "a download was left in the temporary folder";
    }

    static const HttpsServer& server() { return *shared_->server; }
    static const KeyPair& keys() { return shared_->keys; }
    static const KeyPair& other_keys() { return shared_->other_keys; }

    // A name no other test serves.
    std::string unique(const std::string& stem) {
        // The test's name separates the tests on the shared server, and the counter separates the
        // names within one test. SetUp of SilentServerTimesOut, for example, gets
        // "SilentServerTimesOut-1-latest.json", and the next config() in that test gets
        // "SilentServerTimesOut-2-latest.json".
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->name()) + "-" + std::to_string(++counter_) + "-" + stem;
    }

    // Each call invents a new endpoint name, so two configurations do not share a manifest. A test
    // that switches configuration therefore has to publish again after use_config, or the check
    // finds nothing at the new address.
    updater::UpdaterConfig config() {
        updater::UpdaterConfig c;
        c.endpoint = server().url(unique("latest.json"));
        c.public_key = keys().public_base64();
        c.current_version = "0.3.0";
        c.platform_key = "linux-x86_64";
        c.target = target_;
        // Makes the test server's own certificate acceptable; without it the TLS connection is
        // refused, as OnlyVerifiedHttpsIsFetched shows.
        c.ca_file = server().cert().string();
        return c;
    }
    // Keeps a copy in config_, because publish_manifest takes the endpoint from there, and gives
    // the app a new updater state built from the same values. The copy has to be made before c is
    // moved away.
    void use_config(updater::UpdaterConfig c) {
        config_ = c;
        app_.app.manage(std::make_shared<updater::UpdaterState>(std::move(c)));
    }

    // Signs `artefact` with `signer` and serves it, and a manifest offering it as `version`,
    // at the endpoint. The signature vouches for `signed_as` (the release script's comment for
    // `version` on this platform unless told otherwise).
    std::string publish(const std::string& artefact, const KeyPair& signer,
                        const std::string& version = "0.4.0",
                        std::optional<std::string> signed_as = std::nullopt) {
        // The artefact exists twice: as a file for the signing tool to read, and under another
        // name on the server for the updater to fetch. The returned name lets a test replace what
        // the server answers after the check has succeeded.
        fs::path file = work_.path() / unique("artefact");
        write_file(file, artefact);
        std::string name = unique("tandlet");
        server().put(name, artefact);
        publish_manifest(
            manifest(version, name,
                     sign(signer, file, signed_as.value_or(release_comment(version, kPlatform)))));
        return name;
    }
    // The version and the signature are taken as given and not checked against each other, which
    // is how the tests build manifests that contradict their signed release.
    Json manifest(const std::string& version, const std::string& artefact_name,
                  const std::string& signature) {
        return Json{
            {"version", version},
            {"notes", "Faster pets."},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{"linux-x86_64", {{"url", server().url(artefact_name)}, {"signature", signature}}}}}};
    }
    void publish_manifest(const Json& m) {
        // The server knows its files by bare name, so only the part after the last slash of the
        // endpoint is used. This works for endpoints made by config(), which point at this server.
        server().put(config_.endpoint.substr(config_.endpoint.rfind('/') + 1), m.dump());
    }

    // Goes through the app's facility call in the name of the update window, which is also the
    // window progress_events() expects as the target.
    Result<Json> invoke(const std::string& name, const Json& args) {
        return app::invoke_facility(app_.app, "update", name, args);
    }
    Result<Json> check() { return invoke("updater:check", Json{{"timeoutMs", 5000}}); }
    Result<Json> install(const Json& rid) {
        return invoke("updater:download_and_install", Json{{"rid", rid}, {"timeoutMs", 5000}});
    }
    // Empties the recorded events and keeps only the payloads of progress reports, so a second
    // call returns just what came after the first. Tests call app_.take_events() before an install
    // to drop what the check left behind.
    std::vector<Json> progress_events() {
        std::vector<Json> progress;
        for (auto& e : app_.take_events()) {
            if (e.name != "updater:progress") continue;
            EXPECT_EQ(e.target, platform::EventTarget("update"));
            progress.push_back(e.payload);
        }
        return progress;
    }
    // Holds only text and a number, so that the child process in without_write_rights can send it
    // through a pipe.
    struct Attempt {
        std::string error;  // empty when it succeeded
        std::size_t progress_events = 0;
    };
    // Runs `attempt` without the right to write into `folder`: as an ordinary user with the
    // folder made read-only; as root, who may write anywhere, in a child process that has
    // become `nobody`, to whom the test's folders are closed.
    Attempt without_write_rights(const fs::path& folder,
                                 const std::function<Result<Json>()>& attempt) {
        // The progress events are counted inside the attempt: in the forked case they are recorded
        // in the child's copy of the app, where the parent cannot see them.
        auto run = [&] {
            auto result = attempt();
            return Attempt{result ? "" : result.error(), progress_events().size()};
        };
        if (geteuid() != 0) {
            // Without the write bit even the owner cannot add or rename entries in the folder. The
            // bit is restored right after, or the temporary folder could not be cleaned up.
            fs::permissions(folder, fs::perms(0555));
            Attempt answer = run();
            fs::permissions(folder, fs::perms(0755));
            return answer;
        }
        // Only the program's folder is closed to nobody: a download could still be spooled.
        fs::permissions(spool_dir_, fs::perms::all);
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return {"(no pipe)", 0};
        // The child starts with a copy of the app's memory, so a rid obtained before the fork is
        // known there too.
        pid_t child = fork();
        if (child == 0) {
            close(pipe_fds[0]);
            // The group has to change first: once setuid has given up root, the process may no
            // longer change its group. Exit code 3 marks a failure here, and 4 below marks an
            // answer that could not be written whole.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            Attempt answer = run();
            // The count goes first, on a line of its own, because an error text could itself
            // contain line breaks. An attempt refused before downloading sends "0", a newline and
            // then the error.
            std::string out = std::to_string(answer.progress_events) + "\n" + answer.error;
            // Uses _exit so that the child does not run the exit handlers or destructors it
            // inherited; they belong to the parent's test run.
            _exit(write(pipe_fds[1], out.data(), out.size()) == ssize_t(out.size()) ? 0 : 4);
        }
        // The parent must drop its own copy of the write end. While any copy is open, read would
        // not report the end of the data and the loop below would hang.
        close(pipe_fds[1]);
        std::string out;
        char buffer[512];
        // Reads until the child has closed its end, and only then is the child waited for, so a
        // long answer cannot block the child on a full pipe.
        for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        close(pipe_fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the attempt without write rights did not finish: " << status;
        auto newline = out.find('\n');
        // A child that ended before answering leaves no newline. Returning a fixed text here keeps
        // stoul from throwing on an empty string.
        if (newline == std::string::npos) return {"(no answer)", 0};
        return {out.substr(newline + 1), std::stoul(out.substr(0, newline))};
    }

    // The single entry allowed in the folder is the program itself, so this catches a half-written
    // file beside it as well as a changed program.
    void expect_nothing_installed() {
        EXPECT_EQ(read_file(target_), kProgram);
        EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator()), 1)
            << "a file was left beside the program";
    }

    // Members are destroyed in reverse order, so the server goes first and the folder holding its
    // files goes last.
    struct Shared {
        TempDir dir;
        KeyPair keys, other_keys;
        std::unique_ptr<HttpsServer> server;
    };
    static Shared* shared_;

    TempDir work_;
    RecordingApp app_{false};
    fs::path install_dir_, target_, spool_dir_;
    // Empty when TMPDIR was not set before the test; TearDown then unsets it instead of leaving an
    // empty value.
    std::optional<std::string> saved_tmpdir_;
    // The configuration in use, as last passed to use_config. Its endpoint decides where
    // publish_manifest puts the manifest.
    updater::UpdaterConfig config_;
    int counter_ = 0;
};

UpdaterTest::Shared* UpdaterTest::shared_ = nullptr;

TEST_F(UpdaterTest, ManifestWithoutNewerVersionOffersNothing) {
    // The running version is 0.3.0. The list holds the same version, an older one, a pre-release,
    // which sorts before its own release, and the same version written with a leading v, which is
    // accepted as a version and not reported as broken.
    for (std::string version : {"0.3.0", "0.2.9", "0.3.0-rc.1", "v0.3.0"}) {
        // The artefact name and the signature are placeholders, since a version that is not newer
        // is answered with null before either matters.
        publish_manifest(manifest(version, "none", "unused"));
        auto result = check();
        ASSERT_TRUE(result) << version << ": " << result.error();
        EXPECT_TRUE(result->is_null()) << version;
    }
}

TEST_F(UpdaterTest, NewerVersionIsOfferedWithItsRecord) {
    publish(kProgram + "# 0.4.0\n", keys());
    auto result = check();
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE((*result)["rid"].is_number_unsigned());
    EXPECT_EQ((*result)["currentVersion"], "0.3.0");
    EXPECT_EQ((*result)["version"], "0.4.0");
    EXPECT_EQ((*result)["date"], "2026-12-01T10:00:00Z");
    EXPECT_EQ((*result)["body"], "Faster pets.");
}

// Each failing check, with the words the update window's classifier keys on.
TEST_F(UpdaterTest, BrokenManifestsFailWithTextsNamingTheCause) {
    // Each entry of words has to occur somewhere in the error; the rest of the sentence is left
    // open.
    struct Case {
        std::string name;
        Json manifest;
        std::vector<std::string> words;
    };
    Json other_platform = {
        {"version", "0.4.0"},
        {"platforms", {{"windows-x86_64", {{"url", "https://x/y"}, {"signature", "abc"}}}}}};
    Json no_signature = {{"version", "0.4.0"},
                         {"platforms", {{"linux-x86_64", {{"url", "https://x/y"}}}}}};
    // The platform list is empty too, yet the error expected is the one about the version, so the
    // version has to be read before the platform is looked up.
    Json bad_version = {{"version", "four"}, {"platforms", Json::object()}};
    const Case cases[] = {
        {"missing platform", other_platform, {"platform", "architecture", "linux-x86_64"}},
        {"missing signature", no_signature, {"signature is missing"}},
        {"unparsable version", bad_version, {"Invalid version", "could not parse"}},
    };
    for (const auto& c : cases) {
        publish_manifest(c.manifest);
        auto result = check();
        ASSERT_FALSE(result) << c.name;
        for (const auto& word : c.words)
            EXPECT_NE(result.error().find(word), std::string::npos)
                << c.name << ": " << result.error();
    }
    // Written to the server directly, because publish_manifest takes a Json value and could not
    // produce broken text.
    server().put(config_.endpoint.substr(config_.endpoint.rfind('/') + 1), "{not json");
    auto garbled = check();
    ASSERT_FALSE(garbled);
    EXPECT_NE(garbled.error().find("JSON"), std::string::npos) << garbled.error();
}

TEST_F(UpdaterTest, SignedUpdateReplacesTheProgramAtomicallyWithProgress) {
    // Large enough to arrive in pieces: a TLS record carries at most 16384 bytes, so 100000 bytes
    // need at least seven records.
    const std::string update = kProgram + "# 0.4.0\n" + std::string(100000, 'x');
    publish(update, keys());
    auto found = check();
    ASSERT_TRUE(found && !found->is_null());
    // Drops the events recorded so far, so that the first progress report seen below belongs to
    // this install.
    app_.take_events();
    const auto mode_before = fs::status(target_).permissions();

    auto installed = install((*found)["rid"]);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(installed->is_null());
    EXPECT_EQ(read_file(target_), update);
    EXPECT_EQ(fs::status(target_).permissions(), mode_before) << "mode bits were not kept";
    EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator()), 1);

    auto progress = progress_events();
    // The least a complete download can report: one Started, one Progress and one Finished.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(
        progress.front(),
        (Json{{"rid", (*found)["rid"]}, {"event", "Started"}, {"contentLength", update.size()}}));
    EXPECT_EQ(progress.back(), (Json{{"rid", (*found)["rid"]}, {"event", "Finished"}}));
    std::uint64_t total = 0;
    // Leaves out the first and last reports, which were compared above. The chunk lengths have to
    // add up to the size of the artefact, so no piece is missing or counted twice. Writing i + 1 <
    // size() avoids a subtraction on an unsigned value.
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
        EXPECT_EQ(progress[i]["event"], "Progress");
        total += progress[i]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(total, update.size());
}

TEST_F(UpdaterTest, UnknownLengthStartsWithoutOneAndStillInstalls) {
    const std::string update = kProgram + "# unknown length\n";
    fs::path file = work_.path() / "artefact";
    write_file(file, update);
    std::string name = unique("stream");
    // The false makes the server send the body without announcing its length.
    server().put(name, update, false);
    publish_manifest(
        manifest("0.4.0", name, sign(keys(), file, release_comment("0.4.0", kPlatform))));
    auto found = check();
    ASSERT_TRUE(found && !found->is_null());
    app_.take_events();

    auto installed = install((*found)["rid"]);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(target_), update);
    auto progress = progress_events();
    ASSERT_FALSE(progress.empty());
    // Compares the whole object, so contentLength has to be absent; a null or a zero in its place
    // would fail.
    EXPECT_EQ(progress.front(), (Json{{"rid", (*found)["rid"]}, {"event", "Started"}}));
}

// Every way the package can fail its signature: nothing reaches the program's folder.
TEST_F(UpdaterTest, PackagesFailingTheirSignatureInstallNothing) {
    // The manifest is a function, so signing and serving happen when the case has its turn and not
    // while the table is being built.
    struct Case {
        std::string name;
        std::function<Json()> manifest;
    };
    const std::string update = kProgram + "# evil\n";
    // Serves `served` under a fresh name; returns it with the signature file of `update`.
    auto signed_by = [&](const KeyPair& k, const std::string& served) {
        fs::path file = work_.path() / unique("artefact");
        write_file(file, update);
        std::string signature = signature_file(k, file, release_comment("0.4.0", kPlatform));
        std::string name = unique("tandlet");
        server().put(name, served);
        return std::pair{name, signature};
    };
    const Case cases[] = {
        {"tampered artefact",
         [&]() {
             // The signature is genuine, but the served file has a line more than the one that was
             // signed.
             auto [name, sig] = signed_by(keys(), update + "rm -rf ~\n");
             return manifest("0.4.0", name, base64(sig));
         }},
        {"signed with another key",
         [&]() {
             auto [name, sig] = signed_by(other_keys(), update);
             return manifest("0.4.0", name, base64(sig));
         }},
        {"altered trusted comment",
         [&]() {
             // The comment of a 0.4.0 signature rewritten to vouch for a 9.9.9.
             auto [name, sig] = signed_by(keys(), update);
             const std::string comment = release_comment("0.4.0", kPlatform);
             // The manifest and the rewritten comment now agree on 9.9.9, so comparing versions
             // cannot catch this case. A minisign signature file carries a second signature that
             // covers the trusted comment, and that one no longer fits.
             sig.replace(sig.find(comment), comment.size(), release_comment("9.9.9", kPlatform));
             return manifest("9.9.9", name, base64(sig));
         }},
        {"garbage signature",
         [&]() {
             auto [name, sig] = signed_by(keys(), update);
             (void)sig;
             // Valid Base64 around a text that is no signature, so the failure comes from parsing
             // the decoded content.
             return manifest("0.4.0", name, base64("untrusted comment: x\nnonsense\n"));
         }},
    };
    for (const auto& c : cases) {
        publish_manifest(c.manifest());
        // The check is expected to succeed in each case: the signature is judged only when the
        // install is asked for.
        auto found = check();
        ASSERT_TRUE(found && !found->is_null()) << c.name;
        auto installed = install((*found)["rid"]);
        ASSERT_FALSE(installed) << c.name;
        // Only the start of the text is compared, since the cases fail for different reasons
        // behind the same prefix.
        EXPECT_EQ(installed.error().rfind("Signature verification failed", 0), 0u)
            << c.name << ": " << installed.error();
        expect_nothing_installed();
    }
}

// The manifest is not signed; the release's trusted comment is. A signed release of another
// version or platform, served under a manifest that offers something newer, installs nothing
// and fetches nothing, and the window shows it as blocked by the signature.
TEST_F(UpdaterTest, OlderOrOtherPlatformReleasesUnderANewerManifestAreRefused) {
    // The signature itself is genuine in each case. Only what the signed comment says, held
    // against the manifest, makes the install fail.
    struct Case {
        std::string name, manifest_version, signed_as, error;
    };
    const std::string failed = "Signature verification failed: ";
    const Case cases[] = {
        {"older release as 9.9.9", "9.9.9", release_comment("0.2.0", kPlatform),
         failed + "the manifest offers version 9.9.9, but the signed release is 0.2.0"},
        {"running release as 0.4.0", "0.4.0", release_comment("0.3.0", kPlatform),
         failed + "the manifest offers version 0.4.0, but the signed release is 0.3.0"},
        {"another platform's build", "0.4.0", release_comment("0.4.0", "linux-aarch64"),
         failed + "the signed release is built for linux-aarch64, not for linux-x86_64"},
        {"version written otherwise", "v0.4.0", release_comment("0.4.0", kPlatform),
         failed + "the manifest offers version v0.4.0, but the signed release is 0.4.0"},
        {"comment naming no release", "0.4.0", "tandlet test release",
         failed + "the signed comment does not name a Tandlet release and platform"},
        {"comment with a word more", "0.4.0", release_comment("0.4.0", kPlatform) + " extra",
         failed + "the signed comment does not name a Tandlet release and platform"},
    };
    for (const auto& c : cases) {
        publish(kProgram + "# " + c.name + "\n", keys(), c.manifest_version, c.signed_as);
        auto found = check();
        ASSERT_TRUE(found && !found->is_null()) << c.name;
        app_.take_events();
        auto installed = install((*found)["rid"]);
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error(), c.error) << c.name;
        EXPECT_EQ(installed.kind(), ErrorKind::Signature) << c.name;
        // No Started report means the refusal came from the manifest and the signed comment alone,
        // before the artefact was requested.
        EXPECT_TRUE(progress_events().empty()) << c.name << ": the release was downloaded";
        expect_nothing_installed();
    }
}

// While one install runs, a second is refused at once with a text of its own; the program
// ends as the first signed release, with nothing else beside it.
TEST_F(UpdaterTest, ASecondInstallWhileOneRunsIsRefused) {
    // Uses a state of its own and calls the updater's functions directly, because the test needs
    // its own progress callback to hold the first install in the middle of its work. Copying
    // config_ keeps the endpoint, so publish still reaches it.
    updater::UpdaterState state(config_);
    // Both offers use the same endpoint, so the second manifest replaces the first. The first rid
    // still stands for the first release, as its check had already read that manifest. A failed
    // check gives 0, which the assertion below takes as failure.
    auto offer = [&](const std::string& release) {
        publish(release, keys());
        auto found = updater::check_for_update(state, 5000);
        EXPECT_TRUE(found && !found->is_null());
        return found ? (*found)["rid"].get<std::uint32_t>() : 0u;
    };
    const std::string first = kProgram + "# first\n", second = kProgram + "# second\n";
    const std::uint32_t first_rid = offer(first), second_rid = offer(second);
    // Has to stop the test before the thread starts: leaving the function with a thread that was
    // not joined would end the whole program.
    ASSERT_TRUE(first_rid && second_rid);

    // The first install waits in its first progress report until the second has been tried.
    std::mutex mutex;
    std::condition_variable changed;
    // All three flags and first_result are guarded by mutex. The main thread reads first_result
    // without it only after join().
    bool first_running = false, first_ended = false, second_tried = false;
    Status first_result;
    std::thread first_install([&] {
        Status result =
            updater::download_and_install(state, first_rid, 60000, [&](const Json& progress) {
                // Only the first report blocks; the later ones pass straight through so that the
                // install can finish.
                if (progress["event"] != "Started") return;
                std::unique_lock lock(mutex);
                first_running = true;
                changed.notify_all();
                // Waiting releases the mutex, so the main thread can take it to set second_tried.
                // The predicate covers the case where the flag is set before the wait begins.
                changed.wait(lock, [&] { return second_tried; });
            });
        std::lock_guard lock(mutex);
        first_result = std::move(result);
        // Also set when the install failed before its first report. Without it the main thread
        // would wait for first_running forever.
        first_ended = true;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return first_running || first_ended; });
    }
    // Runs on the main thread while the first install is held in its callback, so the two overlap
    // for certain and not by luck of timing.
    Status second_result = updater::download_and_install(state, second_rid, 5000, {});
    {
        std::lock_guard lock(mutex);
        // Set whatever the second install answered. The result is judged only after join(),
        // because an early return here would leave the first install waiting.
        second_tried = true;
        changed.notify_all();
    }
    first_install.join();

    EXPECT_TRUE(first_result) << first_result.error();
    ASSERT_FALSE(second_result);
    EXPECT_EQ(second_result.error(),
              "Could not install the update: another update is being installed");
    EXPECT_EQ(read_file(target_), first);
    EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator()), 1);

    // Once the first is done, an install runs again.
    Status again = updater::download_and_install(state, second_rid, 5000, {});
    EXPECT_TRUE(again) << again.error();
    EXPECT_EQ(read_file(target_), second);
}

// Whatever waits beside the program under the name an install once used (a link to another
// file, a file someone else keeps open through a second name) is neither followed nor put in
// place: the install writes a file of its own.
TEST_F(UpdaterTest, FilesPlantedAtATemporaryNameAreNotUsed) {
    const fs::path outside = work_.path() / "outside";
    fs::create_directories(outside);
    const fs::path victim = outside / "victim";
    // The name is made from the process id: in process 4242 it is ".tandlet.4242.tmp". It can be
    // planted beforehand because the updater runs in this same process.
    const fs::path planted = install_dir_ / (".tandlet." + std::to_string(getpid()) + ".tmp");
    struct Case {
        std::string name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"link to another file", [&] { fs::create_symlink(victim, planted); }},
        {"file with a second name",
         [&] {
             write_file(planted, "planted");
             // A hard link cannot be created over an existing file, so the victim is removed
             // first. Afterwards both names belong to one file that contains "planted".
             fs::remove(victim);
             fs::create_hard_link(planted, victim);
         }},
    };
    for (const auto& c : cases) {
        // Puts the old program back, since the case before has replaced it.
        write_file(target_, kProgram);
        write_file(victim, "victim");
        fs::remove(planted);
        c.plant();
        const std::string update = kProgram + "# " + c.name + "\n";
        publish(update, keys());
        auto found = check();
        ASSERT_TRUE(found && !found->is_null()) << c.name;
        auto installed = install((*found)["rid"]);
        ASSERT_TRUE(installed) << c.name << ": " << installed.error();
        EXPECT_EQ(read_file(target_), update) << c.name;
        // Compares file identity, not content: if the planted file had been filled and renamed
        // into place, the second name would still reach the installed program.
        EXPECT_FALSE(fs::equivalent(target_, victim)) << c.name << ": the planted file is in place";
        EXPECT_EQ(read_file(victim), c.name == "link to another file" ? "victim" : "planted")
            << c.name;
        // Looks at the entry itself. A plain exists() would follow the link and answer for the
        // victim instead.
        EXPECT_TRUE(fs::exists(fs::symlink_status(planted))) << c.name;
        // Two entries are right here: the program and the planted file, which stays where it was.
        EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator()), 2)
            << c.name << ": a file was left beside the program";
        fs::remove(planted);
        fs::remove(victim);
    }
}

// What is renamed into place is checked against the signature once more, as the bytes that
// were written beside the program: a spooled copy that changed after its check installs nothing.
TEST_F(UpdaterTest, BytesThatNoLongerMatchTheSignatureAreNotPutInPlace) {
    const std::string release = kProgram + "# signed\n";
    fs::path file = work_.path() / "signed";
    write_file(file, release);
    // The key and the signature are prepared by hand so that replace_executable can be called
    // without a download. That is the only way here to hand it bytes that differ from the signed
    // ones.
    auto key = updater::parse_public_key(keys().public_base64());
    ASSERT_TRUE(key);
    auto signature =
        updater::parse_signature(sign(keys(), file, release_comment("0.4.0", kPlatform)));
    ASSERT_TRUE(signature);
    // One copy has grown after signing and one has been replaced by a shorter script, so the test
    // covers both a kept beginning and different content.
    for (const std::string& spooled : {release + "# changed\n", std::string("#!/bin/sh\n")}) {
        auto contents = updater::SpoolFile::create();
        ASSERT_TRUE(contents);
        ASSERT_TRUE(contents->append(spooled.data(), spooled.size()));
        Status installed = updater::replace_executable(target_, *contents, *key, *signature);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(),
                  "Signature verification failed: the package does not match its signature");
        expect_nothing_installed();
    }
    // The same key and signature accept the signed bytes, which shows that the refusals above came
    // from the content and not from the way the test was set up.
    auto contents = updater::SpoolFile::create();
    ASSERT_TRUE(contents && contents->append(release.data(), release.size()));
    Status installed = updater::replace_executable(target_, *contents, *key, *signature);
    EXPECT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(target_), release);
}

// A server's error page counts against the size limit like any body: one too long is cut off
// with the limit's error instead of being read to its end.
TEST_F(UpdaterTest, ErrorPagesOverTheSizeLimitAreCutOff) {
    const std::string page(5000, 'e');
    auto small_manifest = config();
    // The manifest and the download have separate limits. This part lowers only the first, and the
    // page of 5000 bytes is far above it.
    small_manifest.max_manifest_bytes = 100;
    use_config(small_manifest);
    // Has to follow use_config, which changed the endpoint. The error page is sent without a
    // length, so the limit can only be noticed while the body is being read.
    server().put(config_.endpoint.substr(config_.endpoint.rfind('/') + 1), page, false,
                 "404 Not Found");
    auto checked = check();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(),
              "Update check stopped: the server sent more than the 100 byte limit");

    auto small_download = config();
    small_download.max_download_bytes = 100;
    use_config(small_download);
    // The program text is 29 bytes and would fit the limit of 100; it is the error page put in its
    // place below that goes over.
    const std::string name = publish(kProgram, keys());
    auto found = check();
    ASSERT_TRUE(found && !found->is_null()) << (found ? "" : found.error());
    // Replaces the artefact only after the check, so the offer is sound and the failure belongs to
    // the download.
    server().put(name, page, false, "500 Internal Server Error");
    auto installed = install((*found)["rid"]);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(),
              "Update download stopped: the server sent more than the 100 byte limit");
    expect_nothing_installed();

    // A short error page is still reported by its status.
    server().put(name, "gone", false, "410 Gone");
    // Checks again for a new rid; the manifest still points at the same name, which now answers
    // 410 with a body of 4 bytes, well within the limit.
    auto gone = install((*check())["rid"]);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "Update download request failed: the server answered HTTP 410");
}

TEST_F(UpdaterTest, TransferFailuresInstallNothing) {
    // Over the size bound.
    auto small = config();
    // The artefact is 1029 bytes, the 29 of the program and 1000 more, against a limit of 16.
    small.max_download_bytes = 16;
    use_config(small);
    publish(kProgram + std::string(1000, 'y'), keys());
    auto found = check();
    ASSERT_TRUE(found && !found->is_null());
    auto too_big = install((*found)["rid"]);
    ASSERT_FALSE(too_big);
    EXPECT_NE(too_big.error().find("Update download"), std::string::npos) << too_big.error();
    expect_nothing_installed();

    // A rid no check handed out, or one closed since.
    EXPECT_EQ(install(12345).error(), "No checked update is available");
    ASSERT_TRUE(invoke("updater:close", Json{{"rid", (*found)["rid"]}}));
    // The rid was known a moment ago; after updater:close it gets the same answer as a number that
    // was made up.
    EXPECT_EQ(install((*found)["rid"]).error(), "No checked update is available");
    expect_nothing_installed();
}

TEST_F(UpdaterTest, SilentServerTimesOut) {
    SilentPort silent;
    auto c = config();
    c.endpoint = silent.url();
    use_config(c);
    // The port accepts the connection but sends nothing, so only the time limit can end the check.
    // It is kept short because the test has to sit it out.
    auto result = invoke("updater:check", Json{{"timeoutMs", 300}});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("timed out"), std::string::npos) << result.error();
}

TEST_F(UpdaterTest, OnlyVerifiedHttpsIsFetched) {
    publish_manifest(manifest("0.4.0", "none", "unused"));
    auto plain = config();
    // Points at the port of the HTTPS server, but the address is refused for its scheme.
    plain.endpoint = "http://127.0.0.1:" + std::to_string(server().port()) + "/latest.json";
    use_config(plain);
    auto refused = check();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("only HTTPS"), std::string::npos) << refused.error();

    // The test certificate is trusted only through the configuration.
    auto untrusted = config();
    untrusted.ca_file.clear();
    use_config(untrusted);
    auto rejected = check();
    ASSERT_FALSE(rejected);
    EXPECT_NE(rejected.error().find("request failed"), std::string::npos) << rejected.error();
}

// The program's folder cannot take the new file: the install says so before a byte is
// fetched, instead of failing at the final rename after the download.
TEST_F(UpdaterTest, UnwritableProgramFolderIsReportedBeforeTheDownload) {
    publish(kProgram + "# 0.4.0\n", keys());
    auto found = check();
    ASSERT_TRUE(found && !found->is_null());
    app_.take_events();

    // On the root path the install runs in a forked child, which is why the rid is fetched
    // beforehand and only the error text and the event count come back.
    Attempt answer = without_write_rights(install_dir_, [&] { return install((*found)["rid"]); });
    EXPECT_EQ(answer.error, "Could not install the update: " + install_dir_.string() +
                                " is not writable: Permission denied");
    EXPECT_EQ(answer.progress_events, 0u) << "the download started";
    expect_nothing_installed();
}

// A copy built without self-update (the distribution package): checks and downloads are
// refused at once, with the words the update window knows, and nothing goes out.
TEST_F(UpdaterTest, WithoutSelfUpdateNothingReachesTheNetwork) {
    // Obtains an offer while self-update is still on, so the later install is asked for with a rid
    // that a check really handed out.
    publish(kProgram + "# 0.4.0\n", keys());
    auto offered = check();
    ASSERT_TRUE(offered && !offered->is_null());
    SilentPort silent;
    auto packaged = config();
    // The endpoint is a port that notes any connection, so a check that went out in spite of the
    // setting would be seen by contacted() below.
    packaged.endpoint = silent.url();
    packaged.self_update = false;
    use_config(packaged);

    const std::pair<std::string, Result<Json>> answers[] = {
        {"Update check refused", invoke("updater:check", Json{{"timeoutMs", 5000}})},
        {"Update download refused", install((*offered)["rid"])},
    };
    for (const auto& [action, answer] : answers) {
        ASSERT_FALSE(answer) << action;
        // The install gets this reason and not "No checked update is available", so the setting is
        // looked at before the rid.
        EXPECT_EQ(answer.error(), action + ": " + updater::kPackageManagedReason);
        EXPECT_NE(answer.error().find("package manager"), std::string::npos);
    }
    EXPECT_FALSE(silent.contacted()) << "a refused check opened a connection";
    EXPECT_TRUE(progress_events().empty());
    expect_nothing_installed();
}

// The update window classifies failures by the phrases of frontend/src/update/error-texts.json
// (first match wins, then the operation decides). Each phrase there is the updater's own text,
// and each way the updater fails lands on the kind the window shows for it.
TEST_F(UpdaterTest, TheUpdateWindowsPhrasesAreTheUpdatersOwnTexts) {
    // Read from the source tree, so rewording an error in the updater or a phrase in the page's
    // table makes this test fail.
    const Json table = Json::parse(read_file(fs::path(TANDLET_SOURCE_DIR) / "frontend" / "src" /
                                             "update" / "error-texts.json"));
    auto lower = [](std::string text) {
        // The cast matters: tolower is undefined for negative values, which a plain char can hold
        // for bytes outside ASCII.
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Repeats the page's rule: the first phrase contained in the message decides, so the order of
    // the table counts. Only the message is put in lower case, so the phrases in the table must
    // already be. Without a match a download counts as "download" and anything else as "unknown".
    auto page_kind = [&](const std::string& message, const std::string& operation) {
        for (const auto& rule : table)
            if (lower(message).find(rule["phrase"].get<std::string>()) != std::string::npos)
                return rule["kind"].get<std::string>();
        return std::string(operation == "download" ? "download" : "unknown");
    };

    // Each failure with the window's kind for it and the kind of the updater's error.
    struct Seen {
        std::string message, operation, kind;
    };
    std::vector<Seen> seen;
    // Checks the kind of the updater's error at once and stores the message for the comparison
    // with the table at the end. The assertion returns only from this lambda, so the test goes on
    // and later failures are still collected.
    auto saw = [&](const Result<Json>& r, std::string operation, std::string kind,
                   ErrorKind error_kind) {
        ASSERT_FALSE(r) << kind;
        EXPECT_EQ(to_string(r.kind()), std::string(to_string(error_kind))) << r.error();
        seen.push_back({r.error(), std::move(operation), std::move(kind)});
    };
    auto checked = [&](const Json& m) {
        publish_manifest(m);
        return check();
    };
    // A complete platform entry, so in the case that uses it only the platform's name is wrong.
    const Json entry = {{"url", "https://x/y"}, {"signature", "abc"}};
    saw(checked({{"version", "0.4.0"}, {"platforms", {{"windows-x86_64", entry}}}}), "check",
        "missingArchitecture", ErrorKind::NotFound);
    // This entry has an address without a signature; the next has a signature without an address.
    saw(checked({{"version", "0.4.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://x"}}}}}}),
        "check", "invalidManifest", ErrorKind::Corrupt);
    saw(checked({{"version", "0.4.0"}, {"platforms", {{"linux-x86_64", {{"signature", "a"}}}}}}),
        "check", "invalidManifest", ErrorKind::Corrupt);
    saw(checked({{"version", "four"}, {"platforms", Json::object()}}), "check", "invalidManifest",
        ErrorKind::Corrupt);
    // From here the outer shape is broken: no platforms, then no version, then an array where an
    // object belongs.
    saw(checked({{"version", "0.4.0"}}), "check", "invalidManifest", ErrorKind::Corrupt);
    saw(checked({{"platforms", Json::object()}}), "check", "invalidManifest", ErrorKind::Corrupt);
    saw(checked(Json::array()), "check", "invalidManifest", ErrorKind::Corrupt);

    {
        auto plain = config();
        plain.endpoint = "http://127.0.0.1:" + std::to_string(server().port()) + "/latest.json";
        use_config(plain);
        saw(check(), "check", "network", ErrorKind::Refused);
        auto untrusted = config();
        untrusted.ca_file.clear();
        use_config(untrusted);
        saw(check(), "check", "network", ErrorKind::Network);
        SilentPort silent;
        auto silent_config = config();
        silent_config.endpoint = silent.url();
        use_config(silent_config);
        saw(invoke("updater:check", Json{{"timeoutMs", 200}}), "check", "network",
            ErrorKind::Network);
        auto packaged = config();
        packaged.self_update = false;
        use_config(packaged);
        saw(check(), "check", "packageManaged", ErrorKind::Refused);
        // The rid is made up, yet the answer is the refusal of a packaged copy, not that of an
        // unknown rid.
        saw(install(1), "download", "packageManaged", ErrorKind::Refused);
    }

    // The configuration has to be set before publishing, because the manifest goes to the endpoint
    // of the configuration in use. On a failed check it gives rid 0, so the caller can still go
    // on.
    auto offered = [&](const updater::UpdaterConfig& c, const std::string& update) {
        use_config(c);
        publish(update, keys());
        auto found = check();
        EXPECT_TRUE(found && !found->is_null());
        return found ? (*found)["rid"] : Json(0);
    };
    auto bad_key = config();
    // The check still succeeds with this key, as offered() expects; the key is needed only at the
    // install.
    bad_key.public_key = "not Base64!";
    saw(install(offered(bad_key, kProgram + "# key\n")), "download", "signature",
        ErrorKind::Signature);
    auto other = config();
    // The release is signed with the usual key while the updater is told to trust the other one.
    other.public_key = other_keys().public_base64();
    saw(install(offered(other, kProgram + "# other key\n")), "download", "signature",
        ErrorKind::Signature);
    auto small = config();
    // The artefact has 129 bytes against a limit of 16.
    small.max_download_bytes = 16;
    saw(install(offered(small, kProgram + std::string(100, 'y'))), "download", "download",
        ErrorKind::Network);
    auto folder_target = config();
    // The target is a folder, which a file cannot replace by renaming, so the failure belongs to
    // the install step and not to the download.
    folder_target.target = install_dir_ / "a-folder";
    fs::create_directories(folder_target.target);
    saw(install(offered(folder_target, kProgram + "# folder\n")), "download", "install",
        ErrorKind::Io);
    fs::remove(folder_target.target);
    saw(install(12345), "download", "download", ErrorKind::NotFound);
    {
        use_config(config());
        // The signed comment names 0.2.0 while the manifest offers 9.9.9. The next release has
        // matching versions but is signed for another platform; the window shows both as a
        // signature failure.
        publish(kProgram + "# older\n", keys(), "9.9.9", release_comment("0.2.0", kPlatform));
        auto rollback = check();
        ASSERT_TRUE(rollback && !rollback->is_null());
        saw(install((*rollback)["rid"]), "download", "signature", ErrorKind::Signature);
        publish(kProgram + "# arm\n", keys(), "0.4.0", release_comment("0.4.0", "linux-aarch64"));
        auto elsewhere = check();
        ASSERT_TRUE(elsewhere && !elsewhere->is_null());
        saw(install((*elsewhere)["rid"]), "download", "signature", ErrorKind::Signature);
    }
    use_config(config());
    Json rid = offered(config(), kProgram + "# unwritable\n");
    Attempt unwritable = without_write_rights(install_dir_, [&] { return install(rid); });
    // Added directly and not through saw(), since an Attempt carries the error's text but not its
    // kind.
    seen.push_back({unwritable.error, "download", "folderNotWritable"});

    // Forward direction: each collected message has to land on the kind the window should show for
    // it.
    for (const auto& s : seen) EXPECT_EQ(page_kind(s.message, s.operation), s.kind) << s.message;
    // Every phrase meets a real message, but the one for a client that could not start.
    for (const auto& rule : table) {
        const std::string phrase = rule["phrase"];
        if (phrase == "http client did not start") continue;
        // Backward direction: a phrase that no collected message contains would never match in the
        // page, which happens when an error text is reworded but the table is not.
        bool met = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
            return lower(s.message).find(phrase) != std::string::npos;
        });
        EXPECT_TRUE(met) << "no failure of this test says \"" << phrase << "\"";
    }
}

}  // namespace
}  // namespace tandlet
