#pragma once
// Test helpers for the updater: a temporary HOME per case, bounded child
// processes, a test certificate authority and minisign key made at test time,
// and a small HTTPS (or plain HTTP) server on 127.0.0.1 run by the test itself.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "velm_base/unique_fd.hpp"
#include "viewer/update/http.hpp"

namespace update_test {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, std::string_view bytes, unsigned mode = 0644);
std::vector<std::string> lines_of(const std::string& text);
// The messages of "update.log" (the text after " | ").
std::vector<std::string> update_log_messages(const fs::path& state);
// The JSON lines of "events.jsonl".
std::vector<std::string> journal_lines(const fs::path& state);

struct CommandResult {
  int exit_code = -1;  // -1 when it did not end normally or ran out of time
  std::string output;  // standard output and error together
};

// Runs a program with its arguments, standard input from the null device,
// for at most `limit`; a program still running then is killed.
CommandResult run_command(const std::vector<std::string>& argv,
                          std::chrono::seconds limit = std::chrono::seconds(60));

// A folder removed with everything in it when the value goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const fs::path& path() const noexcept { return path_; }

 private:
  fs::path path_;
};

// A certificate authority and a server certificate for 127.0.0.1 made with
// the openssl tool. Only the test's own client trusts the authority.
struct TestPki {
  explicit TestPki(const fs::path& folder);
  fs::path ca_cert;
  fs::path server_cert;
  fs::path server_key;
};

// A minisign key pair made at test time, and signatures of manifest bytes.
class TestSigner {
 public:
  explicit TestSigner(const fs::path& folder);
  std::string public_key_file_text() const;
  std::string public_key_line() const;
  // A prehashed signature of `bytes`, or the legacy form.
  std::string sign(std::string_view bytes, bool legacy = false) const;

 private:
  fs::path folder_;
  fs::path public_key_;
  fs::path secret_key_;
};

struct Response {
  int status = 200;
  std::string body;
  std::string location;  // sent as a Location header when not empty
};

// Serves fixed responses by path on 127.0.0.1 (a free port picked by the
// system) until it goes; unknown paths get 404. Connections are handled one
// at a time, each with bounded reads and writes.
class TestServer {
 public:
  // TLS with the given certificate, or plain HTTP when `pki` is null.
  explicit TestServer(const TestPki* pki);
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer();

  void serve(const std::string& path, Response response);
  std::uint16_t port() const noexcept { return port_; }
  std::string authority() const;
  std::string url(std::string_view path) const;  // scheme, authority, path
  // GET requests seen for a path.
  int requests(const std::string& path) const;
  // The head of the last request for a path.
  std::string last_head(const std::string& path) const;

 private:
  void run();
  void handle(int client);

  bool tls_ = false;
  void* ssl_ctx_ = nullptr;
  velm_base::UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::map<std::string, int> counts_;
  std::map<std::string, std::string> heads_;
  std::thread thread_;
};

// A fresh HOME (state folder "~/.velm-trial") and no updater variables.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  fs::path state() const { return home_->path() / ".velm-trial"; }
  fs::path state_dir() const { return state(); }
  fs::path home() const { return home_->path(); }

  std::unique_ptr<TempDir> home_;
};

// The above plus a signer, a certificate authority and a TLS server, with
// VELM_UPDATE_URL and VELM_UPDATE_PUBKEY pointing at them.
class ServedUpdateTest : public UpdateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves `manifest` at /update/manifest.json with its signature.
  void publish(const std::string& manifest);
  // A manifest text of the usual shape with the given entry values.
  std::string manifest_json(std::string_view version, std::string_view url, std::string_view sha256,
                            std::uint64_t size) const;
  viewer::update::HttpSettings http() const { return viewer::update::HttpSettings{pki_->ca_cert}; }

  std::unique_ptr<TempDir> keys_;
  std::unique_ptr<TestPki> pki_;
  std::unique_ptr<TestSigner> signer_;
  std::unique_ptr<TestServer> server_;
};

// SHA-256 of bytes in lower-case hexadecimal.
std::string sha256_hex(std::string_view bytes);

}  // namespace update_test
