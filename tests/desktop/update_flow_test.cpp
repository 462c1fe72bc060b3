// The update flow in the real windows, as a user goes through it: CHECK FOR UPDATES in the
// settings window, the offer in the update window, DOWNLOAD & INSTALL counting up, and the
// restart offer; a tampered release is blocked. This build points the updater at a local
// HTTPS server with keys made by the test, and installs over a stand-in file, never over
// the test program itself.
//
// RESTART NOW replaces this process with its own program file: the new image finds
// kRestartedInto in its environment, starts the application again, and writes into that
// file once every start page has loaded (update_flow_test.sh checks it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/json.h"
#include "desktop_app.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "updater/config.h"
#include "updater/updater.h"

namespace tandlet::desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

constexpr const char* kRestartedInto = "TANDLET_TEST_RESTARTED_INTO";
const std::string kOffered = "99.0.0";
const std::string kOldProgram = "#!/bin/sh\necho tandlet\n";

// Large enough that the download arrives in many pieces, so the page has something to count.
std::string release_bytes() {
    std::mt19937 random(7);
    std::string bytes = "#!/bin/sh\necho tandlet " + kOffered + "\nexit 0\n";
    bytes.reserve(3u << 20);
    while (bytes.size() < (3u << 20)) bytes += char(random() & 0xff);
    return bytes;
}

class UpdateFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        keys_ = make_keys(work_.path(), "release");
        server_ = std::make_unique<HttpsServer>(work_.path());
        ASSERT_GT(server_->port(), 0) << "openssl s_server did not start";
        install_dir_ = work_.path() / "bin";
        fs::create_directories(install_dir_);
        target_ = install_dir_ / "tandlet";
        write_file(target_, kOldProgram);
        fs::permissions(target_, fs::perms(0755));

        updater::UpdaterConfig config = updater::embedded_config();
        config.endpoint = server_->url("latest.json");
        config.public_key = keys_.public_base64();
        config.target = target_;
        config.ca_file = server_->cert().string();
        ASSERT_NE(config.current_version, kOffered);
        app().manage(std::make_shared<updater::UpdaterState>(std::move(config)));
        ASSERT_TRUE(spin_until([&] {
            WebKitWebView* settings = app().web_view("settings");
            return settings && !webkit_web_view_is_loading(settings);
        })) << "the settings page did not load";
    }

    platform::gtk::GtkApp& app() { return desktop_app(); }

    // Serves `artefact` with a manifest whose signature was made over `signed_bytes`.
    void publish(const std::string& name, const std::string& artefact,
                 const std::string& signed_bytes) {
        fs::path signed_file = work_.path() / (name + ".signed");
        write_file(signed_file, signed_bytes);
        server_->put(name, artefact);
        Json manifest = {
            {"version", kOffered},
            {"notes", "Calmer pets."},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{updater::build_platform_key(),
               {{"url", server_->url(name)},
                {"signature", sign(keys_, signed_file,
                                   release_comment(kOffered, updater::build_platform_key()))}}}}}};
        server_->put("latest.json", manifest.dump());
    }

    // The JSON text of a script expression's value in a window's page ("" when it failed).
    std::string page_value(const std::string& label, const std::string& expression) {
        auto value = evaluate(app().web_view(label), "return " + expression + ";");
        return value.ok() ? *value : "";
    }
    std::string text(const std::string& selector) {
        std::string value =
            page_value("update", "document.querySelector('" + selector + "')?.textContent ?? null");
        return value.empty() || value == "null" ? "" : Json::parse(value).get<std::string>();
    }
    bool shows(const std::string& selector, const std::string& wanted) {
        return spin_until([&] { return text(selector) == wanted; }, std::chrono::seconds(30));
    }
    // Clicks the element once the page shows it.
    void click(const std::string& label, const std::string& selector) {
        std::string script = "(() => { const b = document.querySelector('" + selector +
                             "'); b?.click(); return b !== null; })()";
        ASSERT_TRUE(spin_until([&] { return page_value(label, script) == "true"; }))
            << selector << " never appeared in " << label;
    }

    // The screen as the user sees it, kept with the test's artefacts.
    void photograph(const std::string& name) {
        auto shot = photograph_screen(app().web_view("update"), name);
        ASSERT_TRUE(shot.ok()) << shot.error();
    }

    void expect_nothing_installed() {
        EXPECT_EQ(read_file(target_), kOldProgram);
        EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator()), 1)
            << "a file was left beside the program";
    }

    TempDir work_;
    KeyPair keys_;
    std::unique_ptr<HttpsServer> server_;
    fs::path install_dir_, target_;
};

TEST_F(UpdateFlowTest, TamperedReleaseIsBlockedThenSignedReleaseInstallsAndOffersRestart) {
    const std::string release = release_bytes();
    std::string tampered = release;
    tampered[tampered.size() / 2] ^= 0x5a;
    publish("tandlet-tampered", tampered, release);

    // CHECK FOR UPDATES opens the update window with the offer.
    ASSERT_TRUE(app().show_window("settings").ok());
    click("settings", ".lo-tab:nth-child(3)");
    click("settings", ".lo-wide");
    ASSERT_TRUE(spin_until([&] { return app().has_window("update"); }));
    ASSERT_TRUE(shows(".up-title", "Tandlet " + kOffered + " is ready"));
    EXPECT_EQ(*app().is_visible("update"), true);
    EXPECT_EQ(text(".up-confirm"), "DOWNLOAD & INSTALL");
    photograph("update-offer.png");

    // The tampered file is refused and nothing is written next to the program.
    click("update", ".up-confirm");
    ASSERT_TRUE(shows(".up-status-title", "Signature verification failed · update blocked"));
    photograph("update-blocked.png");
    expect_nothing_installed();

    // With a properly signed release in place, TRY AGAIN checks anew and offers it, and every
    // window hears of it (the settings card names the version).
    publish("tandlet-signed", release, release);
    EXPECT_EQ(text(".up-confirm"), "TRY AGAIN");
    click("update", ".up-confirm");
    ASSERT_TRUE(shows(".up-confirm", "DOWNLOAD & INSTALL"));
    EXPECT_TRUE(spin_until([&] {
        return page_value("settings", "document.querySelector('.lo-app-status').textContent") ==
               Json("Version " + kOffered + " is available").dump();
    }));

    // DOWNLOAD & INSTALL counts up; every percentage the page showed is recorded.
    ASSERT_EQ(page_value("update", R"((() => {
        window.seenProgress = [];
        new MutationObserver(() => {
            const shown = document.querySelector('.up-progress')?.textContent;
            if (shown && shown !== window.seenProgress.at(-1)) window.seenProgress.push(shown);
        }).observe(document.body, {subtree: true, childList: true, characterData: true});
        return true;
    })())"),
              "true");
    click("update", ".up-confirm");
    ASSERT_TRUE(shows(".up-title", "Restart to finish the update"));
    EXPECT_EQ(text(".up-confirm"), "RESTART NOW");
    photograph("update-restart.png");

    Json seen = Json::parse(page_value("update", "window.seenProgress"));
    std::vector<int> percents;
    for (const auto& shown : seen) {
        std::string s = shown.get<std::string>();
        if (!s.empty() && s.back() == '%') percents.push_back(std::stoi(s));
    }
    ASSERT_GE(percents.size(), 2u) << seen.dump();
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << seen.dump();
    // The last per cent waits for the verification and the install.
    EXPECT_EQ(percents.back(), 99) << seen.dump();

    // The new program is in place, executable, with nothing else left beside it.
    EXPECT_EQ(read_file(target_), release);
    EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(std::distance(fs::directory_iterator(install_dir_), fs::directory_iterator()), 1);

    // RESTART NOW ends this image, so it is pressed only when everything above held (the
    // restarted image cannot report earlier failures) and when the caller asked for it.
    const char* mark = std::getenv("UPDATE_FLOW_RESTART_MARK");
    if (!mark || ::testing::Test::HasFailure()) return;
    setenv(kRestartedInto, mark, 1);
    // Nothing of this image is torn down after the exec: the server and files go first.
    server_.reset();
    fs::remove_all(work_.path());
    click("update", ".up-confirm");
    spin_until([] { return false; }, std::chrono::seconds(20));
    ADD_FAILURE() << "RESTART NOW did not restart the program";
}

// The restarted image: the application comes up again in the fresh process.
int restarted_main(const std::string& mark) {
    unsetenv(kRestartedInto);
    bool loaded = wait_for_start_pages(desktop_app());
    write_file(mark, loaded ? "restarted\n" : "restarted, but the start pages did not load\n");
    return loaded ? 0 : 1;
}

}  // namespace
}  // namespace tandlet::desktop_test

int main(int argc, char** argv) {
    if (const char* mark = std::getenv(tandlet::desktop_test::kRestartedInto))
        return tandlet::desktop_test::restarted_main(mark);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
