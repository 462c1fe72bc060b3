#pragma once
// Publishing signed releases for the updater's tests: minisign keys made by the test, and a
// local HTTPS server (openssl s_server with its own self-signed certificate, trusted only
// through the test's configuration).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tandlet::test_support {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

inline std::string base64(const std::string& text) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        unsigned v = (uint8_t)text[i] << 16 | (uint8_t)text[i + 1] << 8 | (uint8_t)text[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 63];
    }
    if (i < text.size()) {
        unsigned v = (uint8_t)text[i] << 16 | (i + 1 < text.size() ? (uint8_t)text[i + 1] << 8 : 0);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < text.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

inline void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// A minisign key pair made for the test, without a password.
struct KeyPair {
    fs::path public_file, secret_file;
    std::string public_base64() const { return base64(read_file(public_file)); }
};

inline KeyPair make_keys(const fs::path& dir, const std::string& name) {
    KeyPair keys{dir / (name + ".pub"), dir / (name + ".key")};
    run("minisign -G -W -p '" + keys.public_file.string() + "' -s '" + keys.secret_file.string() +
        "'");
    return keys;
}

// The trusted comment the release script signs: "tandlet <version> <platform>".
inline std::string release_comment(const std::string& version, const std::string& platform) {
    return "tandlet " + version + " " + platform;
}

// The .minisig file's text, with `trusted_comment` signed into it.
inline std::string signature_file(const KeyPair& keys, const fs::path& file,
                                  const std::string& trusted_comment) {
    fs::path sig = file.string() + ".minisig";
    run("minisign -S -s '" + keys.secret_file.string() + "' -m '" + file.string() + "' -x '" +
        sig.string() + "' -t '" + trusted_comment + "'");
    return read_file(sig);
}

// Base64 of the .minisig file, as a manifest carries it.
inline std::string sign(const KeyPair& keys, const fs::path& file,
                        const std::string& trusted_comment) {
    return base64(signature_file(keys, file, trusted_comment));
}

// Serves files of `root` that hold whole HTTP responses, one connection at a time.
class HttpsServer {
  public:
    explicit HttpsServer(const fs::path& root) : root_(root) {
        cert_ = root / "cert.pem";
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-keyout '" +
            (root / "key.pem").string() + "' -out '" + cert_.string() +
            "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
        fs::path log = root / "server.log";
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a crashed test
            if (chdir(root.c_str()) != 0) _exit(127);
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            execlp("openssl", "openssl", "s_server", "-HTTP", "-http_server_binmode", "-accept",
                   "127.0.0.1:0", "-cert", "cert.pem", "-key", "key.pem", (char*)nullptr);
            _exit(127);
        }
        // The server names its port once it listens.
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::string out = read_file(log);
            if (auto at = out.find("ACCEPT 127.0.0.1:"); at != std::string::npos) {
                auto end = out.find('\n', at);
                if (end != std::string::npos) port_ = std::stoi(out.substr(at + 17, end - at - 17));
            }
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~HttpsServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    int port() const { return port_; }
    const fs::path& cert() const { return cert_; }
    std::string url(const std::string& name) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    // Publishes `body` under `name`, announcing its length or not, with the status line's
    // code and reason.
    void put(const std::string& name, const std::string& body, bool with_length = true,
             const std::string& status = "200 OK") const {
        std::string head = "HTTP/1.0 " + status + "\r\nContent-Type: application/octet-stream\r\n";
        if (with_length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        write_file(root_ / name, head + "\r\n" + body);
    }

  private:
    fs::path root_, cert_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace tandlet::test_support
