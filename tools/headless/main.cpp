// tandlet-headless --config-dir DIR --data-dir DIR
#include <cstdio>
#include <iostream>
#include <string>

#include "driver.h"

int main(int argc, char** argv) {
    std::string config_dir, data_dir;
    // Steps over flag and value pairs. An unknown or repeated flag is not reported here, but with
    // exactly two pairs allowed it leaves one directory empty, and the check below then prints the
    // usage.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--config-dir")
            config_dir = argv[i + 1];
        else if (flag == "--data-dir")
            data_dir = argv[i + 1];
    }
    if (config_dir.empty() || data_dir.empty() || argc != 5) {
        std::fputs("usage: tandlet-headless --config-dir DIR --data-dir DIR\n", stderr);
        return 2;
    }
    std::ios::sync_with_stdio(false);
    tandlet::headless::Driver driver(config_dir, data_dir);
    auto started = driver.start();
    if (!started) {
        std::fprintf(stderr, "start-up failed: %s\n", started.error().c_str());
        return 1;
    }
    for (const auto& line : *started) std::cout << line << '\n';
    // Output is buffered, so each batch is flushed; a caller waiting for the reply before it
    // writes again would otherwise hang.
    std::cout.flush();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        for (const auto& out : driver.handle_line(line)) std::cout << out << '\n';
        std::cout.flush();
        // Tested after the flush, so the reply to the request that asked for the exit is still
        // delivered.
        if (auto code = driver.exit_code()) return *code;
    }
    return 0;
}
