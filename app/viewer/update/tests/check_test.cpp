/*
 * Drives the update check against local test servers, from fetching the manifest and its signature
 * to the result and the log lines it leaves. Most tests put a manifest on the server, call
 * `run_update_check`, then compare the variant it returns with the messages in the state folder's
 * log. The server, the signer and the log belong to the fixture, and the environment overrides for
 * manifest URL and public key are changed in the middle of several tests, so the order of
 * statements matters there. Request counts taken before and after a call show that a refusal came
 * before any traffic.
 */
#include "viewer/update/check.hpp"

#include <fmt/format.h>

#include "support.hpp"
#include "viewer/update/manifest.hpp"

namespace update_test {
namespace {

using namespace viewer::update;

// Drops the leading "check ..." message, whose URL differs from run to run, so that callers
// compare only the outcome. An empty log is recorded as a failure and returned as it is, which
// keeps `front()` off an empty vector.
std::vector<std::string> after_check_line(const fs::path& state) {
  auto messages = update_log_messages(state);
  EXPECT_FALSE(messages.empty());
  if (!messages.empty()) {
    EXPECT_TRUE(messages.front().starts_with("check ")) << messages.front();
    messages.erase(messages.begin());
  }
  return messages;
}

// A result that is not an error fails the test without ending it. `Io` then stands in as the kind;
// no caller here expects it, so the caller's own comparison fails too.
UpdateErrorKind error_kind(const CheckResult& result) {
  const auto* error = std::get_if<UpdateError>(&result);
  EXPECT_NE(error, nullptr);
  return error != nullptr ? error->kind : UpdateErrorKind::Io;
}

TEST_F(ServedUpdateTest, SignedManifestIsAccepted) {
  const std::string package_url = server_->url("/download/v0.1.8/velm-office-0.1.8.tar.gz");
  // The digest is published as upper-case C and expected below in lower case: the check normalises
  // it, and later comparisons can rely on one form.
  publish(manifest_json("0.1.8", package_url, std::string(64, 'C'), 1234));

  std::optional<UpdateMsg> sent;
  // The worker reports through the callback, which fills a local by reference. `sent` is read
  // right after the call, so the message must have been delivered by the time the worker returns.
  update_check_worker(
      [&](UpdateMsg message) {
        sent = std::move(message);
        return true;
      },
      41, http());
  ASSERT_TRUE(sent);
  const auto* checked = std::get_if<CheckedMsg>(&*sent);
  ASSERT_NE(checked, nullptr);
  // The cycle number comes back unchanged with the result.
  EXPECT_EQ(checked->cycle, 41u);
  const auto* info = std::get_if<UpdateInfo>(&checked->result);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->version, (Version{0, 1, 8}));
  EXPECT_EQ(info->url, package_url);
  EXPECT_EQ(info->sha256, std::string(64, 'c'));
  EXPECT_EQ(info->size, 1234u);
  EXPECT_EQ(info->notes_en, std::vector<std::string>{"Faster saves"});
  EXPECT_EQ(info->notes_vi, std::vector<std::string>{"Lưu nhanh hơn"});
  EXPECT_EQ(update_log_messages(state()),
            (std::vector<std::string>{"check " + server_->url("/update/manifest.json"),
                                      "manifest ok version=0.1.8 size=1234"}));
}

TEST_F(ServedUpdateTest, EveryManifestRefusalIsReportedAndLogged) {
  const std::string url = server_->url("/download/v0.1.8/p.tar.gz");
  const std::string sha(64, 'a');
  // Each row breaks one rule: text after the JSON, a schema of 1.0 in place of the integer 1, a
  // two-part version, a URL naming release 0.1.7 for version 0.1.8, a URL on another host, 63
  // digest digits in place of 64, and a size one byte over 500 MiB (500 * 1024 * 1024 + 1).
  const std::pair<std::string, std::string> cases[] = {
      {"{\"schema\": 1} trailing", "NotJson"},
      {"{\"schema\": 1.0, \"version\": \"0.1.8\"}", "Schema"},
      {"{\"schema\": 1, \"version\": \"1.2\"}", "Version"},
      {manifest_json("0.1.8", server_->url("/download/v0.1.7/p.tar.gz"), sha, 10), "Url"},
      {manifest_json("0.1.8", "https://127.0.0.2:1/download/v0.1.8/p", sha, 10), "Url"},
      {manifest_json("0.1.8", url, std::string(63, 'a'), 10), "Sha"},
      {manifest_json("0.1.8", url, sha, 524288001), "Size"},
  };
  for (const auto& [manifest, name] : cases) {
    // The log is appended to, and the comparison below is exact, so messages of the previous row
    // would make this one fail.
    fs::remove(state() / "update.log");
    publish(manifest);
    const auto result = run_update_check(http());
    const auto* error = std::get_if<UpdateError>(&result);
    ASSERT_NE(error, nullptr) << manifest;
    EXPECT_EQ(display(*error), name);
    EXPECT_EQ(after_check_line(state()),
              (std::vector<std::string>{"manifest rejected: " + name, "check failed: " + name}));
  }
}

TEST_F(ServedUpdateTest, NoEntryForThisPlatform) {
  // The entry for the other platform is an empty object, yet the outcome is a missing entry and
  // not an error about that object's fields.
  publish("{\"schema\": 1, \"version\": \"0.1.8\", \"platforms\": {\"darwin-arm64\": {}}}");
  EXPECT_TRUE(std::holds_alternative<NoPlatformEntry>(run_update_check(http())));
  EXPECT_EQ(after_check_line(state()), std::vector<std::string>{"manifest: no entry for this platform"});
}

TEST_F(ServedUpdateTest, OlderAndRunningVersionsAreStillAnnounced) {
  // 0.1.7 is the version this client sends in its User-Agent, and 0.0.1 is older. Both come back
  // as `UpdateInfo`: the check does not compare versions, so whoever receives the result has to.
  for (const char* version : {"0.1.7", "0.0.1"}) {
    publish(manifest_json(version, server_->url(std::string("/download/v") + version + "/p"),
                          std::string(64, 'b'), 5));
    const auto result = run_update_check(http());
    ASSERT_TRUE(std::holds_alternative<UpdateInfo>(result)) << version;
  }
}

TEST_F(ServedUpdateTest, SignatureRefusals) {
  const std::string manifest =
      manifest_json("0.1.8", server_->url("/download/v0.1.8/p"), std::string(64, 'b'), 5);
  // Declared before the signer that uses its path, so the folder is destroyed after it.
  const TempDir other_keys;
  const TestSigner other(other_keys.path());
  const std::string signature = signer_->sign(manifest);
  // In order: a signature by another key, a good signature over bytes that have since changed, a
  // signature by the right key in the legacy form, and bytes that are not valid UTF-8. All four
  // must end as the same error kind.
  const std::pair<std::string, std::string> served[] = {
      {manifest, other.sign(manifest)},
      {manifest + " ", signature},  // the same JSON, other bytes
      {manifest, signer_->sign(manifest, /*legacy=*/true)},
      {manifest, "\xFF\xFE not text"},
  };
  for (const auto& [body, sig] : served) {
    fs::remove(state() / "update.log");
    // Body and signature are served one by one, not through `publish`, because here they must not
    // match.
    server_->serve("/update/manifest.json", {200, body});
    server_->serve("/update/manifest.json.minisig", {200, sig});
    EXPECT_EQ(error_kind(run_update_check(http())), UpdateErrorKind::Signature);
    EXPECT_EQ(after_check_line(state()),
              (std::vector<std::string>{"manifest rejected: Signature", "check failed: Signature"}));
  }
}

TEST_F(ServedUpdateTest, MissingSignature) {
  // No signature is served, so its request gets a 404. That status shows only in the log; the
  // result is `Signature`, and the body "{}" is not reported as a bad manifest because the
  // signature is judged first.
  server_->serve("/update/manifest.json", {200, "{}"});
  EXPECT_EQ(error_kind(run_update_check(http())), UpdateErrorKind::Signature);
  EXPECT_EQ(after_check_line(state()),
            (std::vector<std::string>{"sig fetch failed: Http(404)", "manifest rejected: Signature",
                                      "check failed: Signature"}));
}

TEST_F(ServedUpdateTest, ManifestSizeLimit) {
  std::string exact = manifest_json("0.1.8", server_->url("/download/v0.1.8/p"), std::string(64, 'b'), 5);
  // JSON allows trailing white space, so padding with spaces reaches the limit exactly while the
  // manifest stays valid. The padding is part of the signed bytes.
  exact.resize(kManifestMaxBytes, ' ');
  publish(exact);
  EXPECT_TRUE(std::holds_alternative<UpdateInfo>(run_update_check(http())));

  fs::remove(state() / "update.log");
  publish(exact + " ");
  // Counted after the successful check above. An unchanged count afterwards shows that an
  // oversized manifest ends the check before its signature is requested.
  const int signature_requests = server_->requests("/update/manifest.json.minisig");
  EXPECT_EQ(error_kind(run_update_check(http())), UpdateErrorKind::TooLarge);
  EXPECT_EQ(server_->requests("/update/manifest.json.minisig"), signature_requests);
  EXPECT_EQ(after_check_line(state()), std::vector<std::string>{"check failed: TooLarge"});
}

TEST_F(ServedUpdateTest, ServerErrorsAndUnreachableServers) {
  server_->serve("/update/manifest.json", {503, "busy"});
  const auto busy = run_update_check(http());
  ASSERT_TRUE(std::holds_alternative<UpdateError>(busy));
  EXPECT_EQ(std::get<UpdateError>(busy), UpdateError::http(503));
  EXPECT_EQ(after_check_line(state()), std::vector<std::string>{"check failed: Http(503)"});

  // A port nobody listens on.
  const std::uint16_t closed_port = [] {
    // The probe only serves to find a port number; it is destroyed when the lambda returns, before
    // the check tries to connect.
    const TestServer probe(nullptr);
    return probe.port();
  }();
  ::setenv("VELM_UPDATE_URL", fmt::format("https://127.0.0.1:{}/update/manifest.json", closed_port).c_str(),
           1);
  EXPECT_EQ(error_kind(run_update_check(http())), UpdateErrorKind::Network);
}

TEST_F(ServedUpdateTest, PublicKeyOverrideForms) {
  const std::string manifest =
      manifest_json("0.1.8", server_->url("/download/v0.1.8/p"), std::string(64, 'b'), 5);
  publish(manifest);
  ::setenv("VELM_UPDATE_PUBKEY", signer_->public_key_line().c_str(), 1);
  EXPECT_TRUE(std::holds_alternative<UpdateInfo>(run_update_check(http())));
  // Without it the built-in key is used, which did not sign this manifest.
  ::unsetenv("VELM_UPDATE_PUBKEY");
  EXPECT_EQ(error_kind(run_update_check(http())), UpdateErrorKind::Signature);
  ::setenv("VELM_UPDATE_PUBKEY", "", 1);
  // An empty override counts as none, so the built-in key is used.
  EXPECT_EQ(update_public_key_text(), builtin_public_key_text());
}

TEST_F(UpdateTest, PublicKeyOverrideNeedsAManifestOverride) {
  ::setenv("VELM_UPDATE_PUBKEY", "untrusted comment: x\nRWQAAAAAAAAAAA\n", 1);
  // The manifest override is not set yet, so the key override is ignored. Once both are set, the
  // text is returned just as given, line breaks included.
  EXPECT_EQ(update_public_key_text(), builtin_public_key_text());
  ::setenv("VELM_UPDATE_URL", "https://127.0.0.1:1/m.json", 1);
  EXPECT_EQ(update_public_key_text(), "untrusted comment: x\nRWQAAAAAAAAAAA\n");
}

TEST_F(UpdateTest, ManifestUrlOverride) {
  EXPECT_FALSE(update_manifest_url());
  EXPECT_EQ(manifest_url(), builtin_manifest_url());
  EXPECT_TRUE(builtin_manifest_url().starts_with("https://"));
  EXPECT_TRUE(builtin_manifest_url().ends_with("/update/manifest.json"));
  ::setenv("VELM_UPDATE_URL", " \t\n", 1);
  // White space alone counts as no override, and so does a value that is not valid UTF-8.
  // Otherwise the surrounding white space is trimmed.
  EXPECT_FALSE(update_manifest_url());
  ::setenv("VELM_UPDATE_URL", "\xFF", 1);
  EXPECT_FALSE(update_manifest_url());
  ::setenv("VELM_UPDATE_URL", "  https://127.0.0.1:5/m.json\n", 1);
  EXPECT_EQ(update_manifest_url(), "https://127.0.0.1:5/m.json");
}

// Plain HTTP only under an override and only to 127.0.0.1.
TEST_F(ServedUpdateTest, PlainHttpOnlyToTheLoopbackAddress) {
  TestServer plain(nullptr);
  const std::string manifest =
      manifest_json("0.1.8", plain.url("/download/v0.1.8/p"), std::string(64, 'b'), 5);
  plain.serve("/update/manifest.json", {200, manifest});
  plain.serve("/update/manifest.json.minisig", {200, signer_->sign(manifest)});
  ::setenv("VELM_UPDATE_URL", plain.url("/update/manifest.json").c_str(), 1);
  const auto result = run_update_check(http());
  ASSERT_TRUE(std::holds_alternative<UpdateInfo>(result));
  EXPECT_EQ(std::get<UpdateInfo>(result).url, plain.url("/download/v0.1.8/p"));

  ::setenv("VELM_UPDATE_URL", fmt::format("http://localhost:{}/update/manifest.json", plain.port()).c_str(),
           1);
  // "localhost" leads to the same server, but only the literal address is accepted. The unchanged
  // count shows that the refusal comes before a request is sent.
  const int before = plain.requests("/update/manifest.json");
  EXPECT_EQ(error_kind(run_update_check(http())), UpdateErrorKind::Url);
  EXPECT_EQ(plain.requests("/update/manifest.json"), before);

  // Without an override no plain URL passes, loopback or not.
  ::unsetenv("VELM_UPDATE_URL");
  // The rule also holds in the fetch function itself, not just in the choice of the manifest URL.
  const auto refused = http_get_limited(plain.url("/update/manifest.json"), 100, http());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, UpdateErrorKind::Url);
  EXPECT_EQ(plain.requests("/update/manifest.json"), before);
}

TEST_F(ServedUpdateTest, ClientSettings) {
  // Each path redirects to the one below it: /r3 reaches /final after three redirects, which is
  // still allowed, while /r4 needs a fourth and fails.
  server_->serve("/final", {200, "arrived"});
  server_->serve("/r1", {302, "", "/final"});
  server_->serve("/r2", {302, "", "/r1"});
  server_->serve("/r3", {302, "", "/r2"});
  server_->serve("/r4", {302, "", "/r3"});
  EXPECT_EQ(http_get_limited(server_->url("/r3"), 100, http()), "arrived");
  const auto too_many = http_get_limited(server_->url("/r4"), 100, http());
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().kind, UpdateErrorKind::Network);

  const std::string head = server_->last_head("/final");
  // The line breaks on both sides pin the whole header line, so extra text in the value would fail
  // as well.
  EXPECT_NE(head.find("\r\nUser-Agent: VELM-Zovuze/0.1.7 (linux)\r\n"), std::string::npos) << head;

  // Without an override a redirect to plain HTTP is not followed, even to 127.0.0.1.
  TestServer plain(nullptr);
  plain.serve("/final", {200, "plain"});
  server_->serve("/to-plain", {302, "", plain.url("/final")});
  EXPECT_EQ(http_get_limited(server_->url("/to-plain"), 100, http()), "plain");  // override in force
  ::unsetenv("VELM_UPDATE_URL");
  const auto refused = http_get_limited(server_->url("/to-plain"), 100, http());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, UpdateErrorKind::Network);
  // The one request is from the fetch made under the override; the refused redirect added none.
  EXPECT_EQ(plain.requests("/final"), 1);
}

TEST_F(ServedUpdateTest, UntrustedCertificateIsANetworkError) {
  publish("{}");
  // Default settings replace `http()`, so the test server's certificate is not accepted and the
  // fetch fails as a network error, not an HTTP status.
  const auto result = http_get_limited(server_->url("/update/manifest.json"), 100, HttpSettings{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, UpdateErrorKind::Network);
}

}  // namespace
}  // namespace update_test
