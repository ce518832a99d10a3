/*
 * Gives the update tests a throwaway world: temporary folders, a private certificate authority, a
 * signing key and a small HTTP or HTTPS server on the loopback address. Certificates and
 * signatures come from the real command-line tools, started through run_command. UpdateTest points
 * HOME at an empty folder, and ServedUpdateTest adds keys and a server and passes their URL and
 * public key to the code under test through environment variables. The server answers on its own
 * thread, so its routes, counters and request heads are shared under one mutex.
 */
#include "support.hpp"

#include "velm_base/fd_pipe.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

extern char** environ;

namespace update_test {

// A missing file reads as an empty string, so journal_lines and update_log_messages return an
// empty list when nothing was written.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The inner scope closes the stream, so the bytes are written out before the mode changes. The
// chmod applies the exact mode, whatever the umask.
void write_file(const fs::path& path, std::string_view bytes, unsigned mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ::chmod(path.c_str(), mode);
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> update_log_messages(const fs::path& state) {
  std::vector<std::string> messages;
  for (const auto& line : lines_of(read_file(state / "update.log"))) {
    const auto bar = line.find(" | ");
    // Drops everything up to and including the first " | ", which is three characters long. A line
    // without it is kept whole.
    messages.push_back(bar == std::string::npos ? line : line.substr(bar + 3));
  }
  return messages;
}

std::vector<std::string> journal_lines(const fs::path& state) {
  return lines_of(read_file(state / "events.jsonl"));
}

// Collects standard output and error in one string until the pipe closes or the limit passes. The
// exit code is set only for a child that exited by itself in time; a timeout, a signal or a failed
// start leaves its initial value.
CommandResult run_command(const std::vector<std::string>& argv, std::chrono::seconds limit) {
  CommandResult result;
  // Close-on-exec keeps the original pipe ends out of the child, while the copies made by dup2 as
  // descriptors 1 and 2 stay open.
  auto ends = velm_base::open_pipe(O_CLOEXEC);
  if (!ends) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends->write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, ends->write_end.get(), 2);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the read loop would never see end of file and each
  // command would last until the limit.
  ends->write_end.reset();
  if (spawned != 0) {
    result.output = "cannot start " + argv[0];
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timed_out = false;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd waiting{ends->read_end.get(), POLLIN, 0};
    // Waiting at most a second at a time keeps the value within an int even for a long limit.
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t got = ::read(ends->read_end.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ends->read_end.reset();
  // Must come before waitpid, which would otherwise block on a child that is still running.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

TempDir::TempDir() {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array.
  char pattern[] = "/tmp/velm-update-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may leave folders without permissions, which would stop the removal. The iterator
  // enters a folder only on the next increment, so the chmod here comes in time. Symbolic links
  // are skipped because chmod would follow them to their target.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(path_, ignored);
}

namespace {

void must_run(const std::vector<std::string>& argv) {
  const auto result = run_command(argv);
  if (result.exit_code != 0) {
    ADD_FAILURE() << argv[0] << " failed: " << result.output;
  }
}

}  // namespace

TestPki::TestPki(const fs::path& folder)
    : ca_cert(folder / "ca.pem"), server_cert(folder / "server.pem"), server_key(folder / "server.key") {
  const std::string openssl = VELM_OPENSSL;
  const fs::path ca_key = folder / "ca.key";
  const fs::path request = folder / "server.csr";
  const fs::path extensions = folder / "server.ext";
  write_file(extensions,
             "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
  must_run({openssl,
            "req",
            "-x509",
            "-newkey",
            "ec",
            "-pkeyopt",
            "ec_paramgen_curve:prime256v1",
            "-nodes",
            "-keyout",
            ca_key.string(),
            "-out",
            ca_cert.string(),
            "-days",
            "2",
            "-subj",
            "/CN=Velm update test CA",
            "-addext",
            "basicConstraints=critical,CA:TRUE",
            "-addext",
            "keyUsage=critical,keyCertSign,cRLSign"});
  must_run({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            server_key.string(), "-out", request.string(), "-subj", "/CN=127.0.0.1"});
  must_run({openssl, "x509", "-req", "-in", request.string(), "-CA", ca_cert.string(), "-CAkey",
            ca_key.string(), "-CAcreateserial", "-out", server_cert.string(), "-days", "2", "-extfile",
            extensions.string()});
}

TestSigner::TestSigner(const fs::path& folder)
    : folder_(folder), public_key_(folder / "test-only.pub"), secret_key_(folder / "test-only.key") {
  // -W creates the key without a password, so later signing does not prompt.
  must_run({VELM_MINISIGN, "-G", "-W", "-p", public_key_.string(), "-s", secret_key_.string()});
}

std::string TestSigner::public_key_file_text() const { return read_file(public_key_); }

// The first line of the key file is a comment and the second is the key. If key generation failed,
// at() throws.
std::string TestSigner::public_key_line() const { return lines_of(public_key_file_text()).at(1); }

std::string TestSigner::sign(std::string_view bytes, bool legacy) const {
  const fs::path message = folder_ / "message";
  const fs::path signature = folder_ / "message.minisig";
  write_file(message, bytes);
  std::vector<std::string> argv = {
      VELM_MINISIGN,      "-S", "-s",           secret_key_.string(), "-m", message.string(), "-x",
      signature.string(), "-t", "test manifest"};
  // Puts -l right after -S to ask for the legacy signature format.
  if (legacy) argv.insert(argv.begin() + 2, "-l");
  must_run(argv);
  return read_file(signature);
}

// Without a TestPki the server speaks plain HTTP. Port 0 lets the system pick a free port, which
// getsockname reads back, so tests can run side by side. The thread starts last because it uses
// the listener and the TLS context.
TestServer::TestServer(const TestPki* pki) : tls_(pki != nullptr) {
  if (tls_) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, pki->server_cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, pki->server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
      ADD_FAILURE() << "cannot set up the test TLS context";
    }
    ssl_ctx_ = ctx;
  }
  listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.get(), 16) != 0 ||
      ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot listen on 127.0.0.1";
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
}

// The thread must have ended before the context is freed, since handle creates its sessions from
// it. An idle server notices stop_ within about 50 ms.
TestServer::~TestServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (ssl_ctx_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

void TestServer::serve(const std::string& path, Response response) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string TestServer::authority() const { return fmt::format("127.0.0.1:{}", port_); }

std::string TestServer::url(std::string_view path) const {
  return fmt::format("{}://{}{}", tls_ ? "https" : "http", authority(), path);
}

int TestServer::requests(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

std::string TestServer::last_head(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = heads_.find(path);
  return found == heads_.end() ? std::string() : found->second;
}

// Serves one connection at a time. The short poll lets the loop look at stop_ regularly.
void TestServer::run() {
  while (!stop_) {
    pollfd waiting{listener_.get(), POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const velm_base::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) continue;
    // Five seconds per read or write, so that a silent client cannot hold the thread, and with it
    // the destructor, forever.
    timeval limit{5, 0};
    ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    handle(client.get());
  }
}

void TestServer::handle(int client) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    SSL_set_fd(ssl, client);
    // A failed handshake returns before anything is counted, so requests() leaves out clients that
    // broke off during it.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  const auto receive = [&](char* data, int size) {
    return ssl != nullptr ? SSL_read(ssl, data, size) : static_cast<int>(::recv(client, data, size, 0));
  };
  const auto send_all = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      const int sent = ssl != nullptr
                           ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                           : static_cast<int>(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL));
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  };
  std::string head;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
    const int got = receive(buffer, sizeof buffer);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  std::string path;
  // For "GET /a HTTP/1.1" the second space is at 6, so 6 - 4 = 2 characters are taken, "/a". Other
  // methods leave the path empty.
  if (head.starts_with("GET ")) path = head.substr(4, head.find(' ', 4) - 4);
  Response response{404, "not found"};
  {
    // The response is copied under the lock and sent after it is released, so a slow client does
    // not block a test calling serve or requests. Paths without a route are counted too and get
    // the 404.
    const std::lock_guard lock(mutex_);
    ++counts_[path];
    heads_[path] = head;
    if (const auto found = routes_.find(path); found != routes_.end()) response = found->second;
  }
  const std::string location = response.location.empty() ? "" : "Location: " + response.location + "\r\n";
  send_all(fmt::format("HTTP/1.1 {} Test\r\n{}Content-Length: {}\r\nConnection: close\r\n\r\n",
                       response.status, location, response.body.size()));
  send_all(response.body);
  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

// Clearing the variables keeps the developer's own settings out of the tests, and the fixed umask
// makes the modes of created files predictable.
void UpdateTest::SetUp() {
  ::umask(022);
  home_ = std::make_unique<TempDir>();
  ::unsetenv("VELM_STATE_DIR");
  ::unsetenv("USERPROFILE");
  ::unsetenv("VELM_UPDATE_URL");
  ::unsetenv("VELM_UPDATE_PUBKEY");
  ::setenv("HOME", home_->path().c_str(), 1);
}

void UpdateTest::TearDown() { home_.reset(); }

// The order matters: the server needs the certificates, and the URL is known only once the server
// has its port. The keys live in a folder of their own, outside HOME.
void ServedUpdateTest::SetUp() {
  UpdateTest::SetUp();
  keys_ = std::make_unique<TempDir>();
  pki_ = std::make_unique<TestPki>(keys_->path());
  signer_ = std::make_unique<TestSigner>(keys_->path());
  server_ = std::make_unique<TestServer>(pki_.get());
  ::setenv("VELM_UPDATE_URL", server_->url("/update/manifest.json").c_str(), 1);
  ::setenv("VELM_UPDATE_PUBKEY", signer_->public_key_file_text().c_str(), 1);
}

// Stops the server before the things it was built from go away. The update variables stay set
// until the next SetUp clears them.
void ServedUpdateTest::TearDown() {
  server_.reset();
  signer_.reset();
  pki_.reset();
  keys_.reset();
  UpdateTest::TearDown();
}

// The signature covers exactly the text that is served, so a manifest changed by even one byte has
// to be published again.
void ServedUpdateTest::publish(const std::string& manifest) {
  server_->serve("/update/manifest.json", {200, manifest});
  server_->serve("/update/manifest.json.minisig", {200, signer_->sign(manifest)});
}

std::string ServedUpdateTest::manifest_json(std::string_view version, std::string_view url,
                                            std::string_view sha256, std::uint64_t size) const {
  // Doubled braces are literal ones in fmt. The arguments are inserted without JSON escaping, so
  // they must already be valid inside a JSON string.
  return fmt::format(
      R"({{"schema": 1, "version": "{}", "platforms": {{"linux-x64": {{"url": "{}", "sha256": "{}", "size": {}}}}},
 "notes": {{"en": ["Faster saves"], "vi": ["Lưu nhanh hơn"]}}}})",
      version, url, sha256, size);
}

std::string sha256_hex(std::string_view bytes) {
  // sodium_init may be called repeatedly and is negative only on failure, which yields an empty
  // string here.
  if (sodium_init() < 0) return {};
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string text;
  // The zero padding keeps two digits per byte, so 0x0a becomes "0a" and the result has 64
  // characters.
  for (const unsigned char byte : digest) text += fmt::format("{:02x}", byte);
  return text;
}

}  // namespace update_test
