#pragma once
// A started `tandlet-headless` driver in a fresh folder, fed request lines as its clients
// send them; and the driver program itself run over pipes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "driver.h"
#include "support/temp_dir.h"

namespace tandlet::test_support {

struct HeadlessDriverTest : ::testing::Test {
    TempDir dir;
    headless::Driver driver{dir.path() / "config", dir.path() / "data"};

    void SetUp() override { ASSERT_TRUE(driver.start().ok()); }

    // Every line the request produced, parsed: its events, then its result.
    std::vector<Json> send(const std::string& line) {
        std::vector<Json> out;
        for (auto& l : driver.handle_line(line)) out.push_back(Json::parse(l));
        return out;
    }
};

// What the driver program wrote for `requests` (one per line) and how it ended.
struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
};

inline ProgramRun run_driver_program(const TempDir& dir, const std::vector<std::string>& requests) {
    auto input = dir.path() / "in.jsonl";
    auto output = dir.path() / "out.jsonl";
    {
        std::ofstream in(input);
        for (const auto& request : requests) in << request << "\n";
    }
    std::string cmd = std::string(TANDLET_HEADLESS_BINARY) + " --config-dir " +
                      (dir.path() / "c").string() + " --data-dir " + (dir.path() / "d").string() +
                      " < " + input.string() + " > " + output.string();
    ProgramRun run;
    run.status = std::system(cmd.c_str());
    std::ifstream out(output);
    for (std::string l; std::getline(out, l);) run.lines.push_back(l);
    return run;
}

}  // namespace tandlet::test_support
