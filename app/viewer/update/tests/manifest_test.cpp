/*
 * Checks the rules by which an update manifest is accepted, from the small parts up: version
 * triples, error texts, the package address, release notes, the manifest's fields and the minisign
 * signature. Reading and verifying are tested apart: `read_manifest` takes text without asking for
 * a signature, while `verify_minisign` looks only at bytes and not at their meaning. Most rules
 * are tables of inputs with the expected result, so a new case is usually one more row.
 */
#include "viewer/update/manifest.hpp"

#include <nlohmann/json.hpp>

#include "support.hpp"
#include "viewer/update/check.hpp"
#include "viewer/update/minisign.hpp"

namespace update_test {
namespace {

using namespace viewer::update;

// Three numbers of at most six digits each, with no leading zero unless the part is 0 itself.
// Nothing is trimmed or skipped, so a space, a sign, a `v` or a suffix refuses the whole text.
TEST(UpdateVersion, ParsesOnlyPlainTriples) {
  const std::pair<const char*, std::optional<Version>> cases[] = {
      {"0.1.7", Version{0, 1, 7}},
      {"0.0.0", Version{0, 0, 0}},
      {"999999.999999.999999", Version{999999, 999999, 999999}},
      {"10.20.30", Version{10, 20, 30}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.02.3", std::nullopt},
      {"01.2.3", std::nullopt},
      {"1..3", std::nullopt},
      {"1.2.", std::nullopt},
      {"1234567.0.0", std::nullopt},
      {"+1.2.3", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {"v1.2.3", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_version(text), expected) << text;
  EXPECT_EQ(version_text(Version{1, 20, 300}), "1.20.300");
  // Parts compare as numbers: 9 is below 10, although as text "0.9.99" would sort after "0.10.0".
  EXPECT_LT((Version{0, 9, 99}), (Version{0, 10, 0}));
  // Tied to the version of the build, so it has to be changed together with it.
  EXPECT_EQ(version_text(running_version()), "0.1.7");
}

TEST(UpdateError, DebugForms) {
  EXPECT_EQ(display(UpdateError::of(UpdateErrorKind::TooLarge)), "TooLarge");
  EXPECT_EQ(display(UpdateError::of(UpdateErrorKind::ShaMismatch)), "ShaMismatch");
  EXPECT_EQ(display(UpdateError::http(404)), "Http(404)");
  // Quotes inside the message are escaped, so the closing quote of the form stays recognisable.
  EXPECT_EQ(display(UpdateError::network("timed \"out\"")), "Network(\"timed \\\"out\\\"\")");
  EXPECT_EQ(display(UpdateError::io("no state dir")), "Io(\"no state dir\")");
}

TEST(UpdateManifest, PackageUrlRule) {
  const Version v{0, 1, 8};
  const std::string host = "updates.example.org";
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"https://updates.example.org/download/v0.1.8/velm-office-0.1.8.tar.gz", host, true},
      {"https://updates.example.org/download/v0.1.8/A_b-c.9", host, true},
      {"http://updates.example.org/download/v0.1.8/p.tar.gz", host, false},
      {"https://other.example.org/download/v0.1.8/p.tar.gz", host, false},
      {"https://Updates.example.org/download/v0.1.8/p.tar.gz", host, false},
      {"https://updates.example.org:444/download/v0.1.8/p.tar.gz", host, false},
      {"https://user@updates.example.org/download/v0.1.8/p.tar.gz", host, false},
      {"https://updates.example.org/download/v0.1.9/p.tar.gz", host, false},
      {"https://updates.example.org/download/0.1.8/p.tar.gz", host, false},
      {"https://updates.example.org/download/v0.1.8/", host, false},
      {"https://updates.example.org/download/v0.1.8/..", host, false},
      {"https://updates.example.org/download/v0.1.8/.", host, false},
      {"https://updates.example.org/download/v0.1.8/p.tar.gz?x=1", host, false},
      {"https://updates.example.org/download/v0.1.8/p.tar.gz#top", host, false},
      {"https://updates.example.org/download/v0.1.8/sub/p.tar.gz", host, false},
      {"https://updates.example.org/download/v0.1.8/p%2Ftar", host, false},
      {"https://updates.example.org", host, false},
      {"ftp://updates.example.org/download/v0.1.8/p", host, false},
      {"http://127.0.0.1:8080/download/v0.1.8/p.tar.gz", "127.0.0.1:8080", true},
      {"https://127.0.0.1:8080/download/v0.1.8/p.tar.gz", "127.0.0.1:8080", true},
      {"http://127.0.0.1:8081/download/v0.1.8/p.tar.gz", "127.0.0.1:8080", false},
      {"http://localhost:8080/download/v0.1.8/p.tar.gz", "localhost:8080", false},
  };
  for (const auto& [url, authority, accepted] : cases) {
    // The version is 0.1.8 for all rows, which is why the otherwise good v0.1.9 address is
    // refused.
    EXPECT_EQ(check_download_url(url, v, authority), accepted) << url << " with " << authority;
  }
}

TEST(UpdateManifest, ReleaseNotes) {
  nlohmann::json root;
  root["notes"]["en"] = nlohmann::json::array();
  // Ten more than the limit: notes 0 to 49 are kept, so the last one reads "note 49".
  for (int i = 0; i < 60; ++i) root["notes"]["en"].push_back("note " + std::to_string(i));
  std::string long_note;
  for (int i = 0; i < 400; ++i) long_note += "ư";  // two bytes each
  // The number between the two texts is skipped without spoiling its neighbours, which leaves two
  // notes.
  root["notes"]["vi"] = nlohmann::json::array({long_note, 5, "sau"});
  const auto en = read_release_notes(root, "en");
  ASSERT_EQ(en.size(), kMaxNotes);
  EXPECT_EQ(en.back(), "note 49");
  const auto vi = read_release_notes(root, "vi");
  ASSERT_EQ(vi.size(), 2u);
  // The cut counts characters, not bytes: 400 characters of two bytes become 300, or 600 bytes,
  // and no character is split.
  EXPECT_EQ(vi[0].size(), 600u);  // 300 characters
  EXPECT_EQ(vi[1], "sau");
  // Missing notes or notes of the wrong type give an empty list, not an error, so they cannot
  // block an update.
  EXPECT_TRUE(read_release_notes(nlohmann::json::object(), "en").empty());
  EXPECT_TRUE(read_release_notes(nlohmann::json{{"notes", "x"}}, "en").empty());
  EXPECT_TRUE(read_release_notes(nlohmann::json{{"notes", {{"en", "x"}}}}, "en").empty());
}

// Field-by-field reading of signed bytes; the first failing field decides.
TEST(UpdateManifest, FieldRefusals) {
  const std::string authority = "127.0.0.1:9";
  const std::string url = "https://127.0.0.1:9/download/v0.1.8/p.tar.gz";
  const std::string sha(64, 'a');
  // The text is put together by hand so that wrong forms such as `10.5` or a quoted size reach the
  // reader exactly as written.
  const auto entry = [&](std::string_view fields) {
    return "{\"schema\":1,\"version\":\"0.1.8\",\"platforms\":{\"linux-x64\":{" + std::string(fields) + "}}}";
  };
  const auto good_fields = [&](std::string_view sha_text, std::string_view size) {
    return "\"url\":\"" + url + "\",\"sha256\":\"" + std::string(sha_text) +
           "\",\"size\":" + std::string(size);
  };
  // Rows follow the order of reading: JSON, schema, version, address, digest, size. Each row is
  // good up to the field it tests, so its error cannot come from an earlier one. Valid JSON that
  // is not an object counts as NotJson, and a schema of `1.0` is refused because it is not an
  // integer.
  const std::pair<std::string, UpdateErrorKind> cases[] = {
      {"{\"schema\":1} x", UpdateErrorKind::NotJson},
      {"[1]", UpdateErrorKind::NotJson},
      {"", UpdateErrorKind::NotJson},
      {"{\"version\":\"0.1.8\"}", UpdateErrorKind::Schema},
      {"{\"schema\":1.0,\"version\":\"0.1.8\"}", UpdateErrorKind::Schema},
      {"{\"schema\":\"1\",\"version\":\"0.1.8\"}", UpdateErrorKind::Schema},
      {"{\"schema\":2,\"version\":\"0.1.8\"}", UpdateErrorKind::Schema},
      {"{\"schema\":-1,\"version\":\"0.1.8\"}", UpdateErrorKind::Schema},
      {"{\"schema\":1,\"version\":\"1.2\"}", UpdateErrorKind::Version},
      {"{\"schema\":1,\"version\":\"01.2.3\"}", UpdateErrorKind::Version},
      {"{\"schema\":1,\"version\":108}", UpdateErrorKind::Version},
      {"{\"schema\":1,\"version\":\"0.1.8\",\"platforms\":{\"linux-x64\":\"x\"}}", UpdateErrorKind::Url},
      {entry("\"sha256\":\"" + sha + "\",\"size\":1"), UpdateErrorKind::Url},
      {entry("\"url\":\"https://127.0.0.1:10/download/v0.1.8/p\",\"sha256\":\"" + sha + "\",\"size\":1"),
       UpdateErrorKind::Url},
      {entry("\"url\":\"" + url + "\",\"size\":1"), UpdateErrorKind::Sha},
      {entry(good_fields(std::string(63, 'a'), "1")), UpdateErrorKind::Sha},
      {entry(good_fields(std::string(65, 'a'), "1")), UpdateErrorKind::Sha},
      {entry(good_fields(std::string(63, 'a') + "g", "1")), UpdateErrorKind::Sha},
      {entry("\"url\":\"" + url + "\",\"sha256\":\"" + sha + "\""), UpdateErrorKind::Size},
      {entry(good_fields(sha, "0")), UpdateErrorKind::Size},
      {entry(good_fields(sha, "524288001")), UpdateErrorKind::Size},
      {entry(good_fields(sha, "10.5")), UpdateErrorKind::Size},
      {entry(good_fields(sha, "-1")), UpdateErrorKind::Size},
      {entry(good_fields(sha, "\"10\"")), UpdateErrorKind::Size},
  };
  for (const auto& [text, kind] : cases) {
    // The result is a variant, and the null check has to stop the test before `error` is read.
    const auto result = read_manifest(text, authority);
    const auto* error = std::get_if<UpdateError>(&result);
    ASSERT_NE(error, nullptr) << text;
    EXPECT_EQ(error->kind, kind) << text;
  }

  // Having nothing for this platform is a result of its own, not an error, and a missing or
  // non-object `platforms` counts the same. An entry that is there but is not an object is an
  // address error, as in the table above.
  EXPECT_TRUE(std::holds_alternative<NoPlatformEntry>(
      read_manifest("{\"schema\":1,\"version\":\"0.1.8\",\"platforms\":{\"mac\":{}}}", authority)));
  EXPECT_TRUE(std::holds_alternative<NoPlatformEntry>(
      read_manifest("{\"schema\":1,\"version\":\"0.1.8\",\"platforms\":[1]}", authority)));
  EXPECT_TRUE(std::holds_alternative<NoPlatformEntry>(
      read_manifest("{\"schema\":1,\"version\":\"0.1.8\"}", authority)));

  // The upper edge: 524288000 bytes pass while one more was refused above. Capital hex digits are
  // accepted but stored in lower case, and white space after the JSON is allowed, unlike the stray
  // `x` in the first row.
  const auto largest =
      read_manifest(entry(good_fields(std::string(64, 'A'), "524288000")) + " \r\n\t", authority);
  const auto* info = std::get_if<UpdateInfo>(&largest);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->size, kMaxPackageBytes);
  EXPECT_EQ(info->sha256, std::string(64, 'a'));
  EXPECT_EQ(info->url, url);
  EXPECT_TRUE(info->notes_en.empty() && info->notes_vi.empty());
}

TEST(UpdateSignature, KeyTextForms) {
  const TempDir keys;
  const TestSigner signer(keys.path());
  const auto whole = parse_minisign_key(signer.public_key_file_text());
  const auto bare = parse_minisign_key(signer.public_key_line());
  // Blank lines, surrounding spaces and CRLF line ends are all ignored around the key line.
  const auto padded = parse_minisign_key("\r\n  \n  " + signer.public_key_line() + " \r\n");
  ASSERT_TRUE(whole && bare && padded);
  EXPECT_EQ(whole->public_key, bare->public_key);
  EXPECT_EQ(padded->key_id, bare->key_id);
  EXPECT_FALSE(parse_minisign_key("untrusted comment: nothing else\n"));
  // The comment prefix is matched with its case, so a capital U makes the first line count as a
  // broken key and the good line after it does not help.
  EXPECT_FALSE(parse_minisign_key("Untrusted comment: x\n" + signer.public_key_line()));
  // One base64 character short, the line no longer decodes to a whole key.
  EXPECT_FALSE(parse_minisign_key(signer.public_key_line().substr(1)));
}

TEST(UpdateSignature, VerifiesOnlyTheExactBytesWithTheRightKey) {
  const TempDir keys;
  const TempDir other_keys;
  const TestSigner signer(keys.path());
  const TestSigner other(other_keys.path());
  const auto key = parse_minisign_key(signer.public_key_file_text());
  ASSERT_TRUE(key);
  const std::string manifest = "{\"schema\": 1}\n";
  const std::string signature = signer.sign(manifest);
  EXPECT_TRUE(verify_minisign(*key, signature, manifest));
  // The JSON means the same with one space fewer, but the signature covers bytes. The manifest
  // must therefore be verified as received, before it is parsed or written out again.
  EXPECT_FALSE(verify_minisign(*key, signature, "{\"schema\":1}\n"));  // re-serialised
  EXPECT_FALSE(verify_minisign(*key, other.sign(manifest), manifest));
  // Key and bytes are right here; the older kind of signature, made without hashing the message
  // first, is refused for its kind alone.
  EXPECT_FALSE(verify_minisign(*key, signer.sign(manifest, /*legacy=*/true), manifest));
  // A changed trusted comment breaks the global signature.
  std::string tampered = signature;
  // The leading newline keeps the search from matching inside "untrusted comment: ", and 18 is the
  // length of the searched text, so `at` is the first character of the comment itself.
  const auto at = tampered.find("\ntrusted comment: ") + 18;
  // Picks a letter that differs from the present one, so the comment changes whatever it begins
  // with.
  tampered[at] = tampered[at] == 'x' ? 'y' : 'x';
  EXPECT_FALSE(verify_minisign(*key, tampered, manifest));
  EXPECT_FALSE(verify_minisign(*key, "", manifest));
}

TEST(UpdateSignature, BuiltInKeyIsAWholeKeyFile) {
  // Parsing also accepts a bare key line or extra blank lines, so the exact length is what shows
  // that the built-in text is neither cut nor padded.
  EXPECT_EQ(viewer::update::builtin_public_key_text().size(), 113u);
  EXPECT_TRUE(parse_minisign_key(viewer::update::builtin_public_key_text()));
}

}  // namespace
}  // namespace update_test
