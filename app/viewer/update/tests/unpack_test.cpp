/*
 * Builds small packages entry by entry, unpacks them into a scratch folder and checks both the
 * files left on disk and the refusals. The fixture's `unpack` writes the entries to one package
 * file and hands it to `unpack_package`, while the tests of damaged packages write the bytes
 * themselves. `out_` must exist before an unpack starts, and the loops over refused entries remake
 * it for each case, because entries ahead of a refused one stay on disk. `outside_` is its
 * sibling, the place where "../outside" would land.
 */
#include "viewer/update/unpack.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "package_support.hpp"
#include "support.hpp"

namespace update_test {
namespace {

using viewer::update::unpack_package;
using viewer::update::UnpackLimits;

// Uses lstat, so a link reports its own mode and not its target's. The failure value 0xFFFF has
// bits beyond 07777, so it can never equal a real mode.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_.path() / "unpacked";
    fs::create_directory(out_);
    // Only named here, not created, so a test that finds it afterwards knows that an entry left
    // `out_`.
    outside_ = dir_.path() / "outside";
  }

  std::expected<void, UpdateError> unpack(const std::vector<TarEntry>& entries,
                                          const UnpackLimits& limits = {}) {
    const fs::path package = dir_.path() / "package.tar.gz";
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(write_package(package, entries));
    return unpack_package(package, out_, limits);
  }

  TempDir dir_;
  fs::path out_;
  fs::path outside_;
};

// No entry names "share" or "share/doc", so the unpacker has to make them on the way to README.
// The name "./velm-0.1.8/locked/" also checks that a leading "." and a trailing slash are dropped.
TEST_F(UnpackTest, BuildFolderWithModesAndInnerLinks) {
  const auto result = unpack({
      {.name = "velm-0.1.8/", .type = AE_IFDIR, .mode = 0755},
      {.name = "velm-0.1.8/install.sh", .content = "#!/bin/sh\n", .mode = 0755},
      {.name = "velm-0.1.8/velm-office", .content = "binary", .mode = 04755},
      {.name = "velm-0.1.8/share/doc/README", .content = "read me", .mode = 0600},
      {.name = "velm-0.1.8/share/current", .type = AE_IFLNK, .mode = 0777, .symlink = "doc/README"},
      {.name = "velm-0.1.8/share/up", .type = AE_IFLNK, .mode = 0777, .symlink = "../install.sh"},
      {.name = "velm-0.1.8/again", .mode = 0644, .hardlink = "velm-0.1.8/install.sh"},
      {.name = "./velm-0.1.8/locked/", .type = AE_IFDIR, .mode = 0500},
  });
  ASSERT_TRUE(result) << display(result.error());
  const fs::path build = out_ / "velm-0.1.8";
  EXPECT_EQ(read_file(build / "velm-office"), "binary");
  EXPECT_EQ(mode_of(build / "velm-office"), 0755u);  // no set-user-id bit
  // The hard link entry "again" carries mode 0644, but a link entry sets no mode, so the shared
  // file keeps 0755.
  EXPECT_EQ(mode_of(build / "install.sh"), 0755u);
  EXPECT_EQ(mode_of(build / "share" / "doc" / "README"), 0600u);
  EXPECT_EQ(read_file(build / "share" / "current"), "read me");
  EXPECT_EQ(fs::read_symlink(build / "share" / "up"), "../install.sh");
  EXPECT_EQ(fs::hard_link_count(build / "install.sh"), 2u);
  // The unpacker makes folders with 0700 and sets the packaged mode at the end, so 0500 here shows
  // that last step ran.
  EXPECT_EQ(mode_of(build / "locked"), 0500u);
  ::chmod((build / "locked").c_str(), 0700);
}

TEST_F(UnpackTest, AbsolutePathsLandInsideTheFolder) {
  const std::string absolute = outside_.string() + "/planted";
  ASSERT_TRUE(unpack({{.name = absolute, .content = "x"}}));
  EXPECT_FALSE(fs::exists(outside_));
  // The leading slash is dropped and the rest of the path is rebuilt beneath `out_`.
  EXPECT_EQ(read_file(out_ / fs::path(absolute).relative_path()), "x");
}

TEST_F(UnpackTest, HostileEntriesRefuseThePackage) {
  const std::string escape = "../outside";
  // Each case pairs the entries with a part of the expected message. "d/evil" starts one folder
  // deep, so its first ".." is allowed and its second is refused. The "loop" link itself is
  // accepted, as "." stays inside; the refusal comes when the next entry tries to pass through it.
  const std::pair<std::vector<TarEntry>, std::string> cases[] = {
      {{{.name = "../outside"}}, "leaves the unpack folder"},
      {{{.name = "a/../../outside"}}, "leaves the unpack folder"},
      {{{.name = "ok", .content = "fine"}, {.name = "a/b/../../../outside"}}, "leaves the unpack folder"},
      {{{.name = "evil", .type = AE_IFLNK, .symlink = "/etc"}}, "points outside"},
      {{{.name = "d/evil", .type = AE_IFLNK, .symlink = "../../outside"}}, "points outside"},
      {{{.name = "evil", .type = AE_IFLNK, .symlink = ".."}}, "points outside"},
      {{{.name = "loop", .type = AE_IFLNK, .symlink = "."}, {.name = "loop/x", .content = "x"}},
       "through a link"},
      {{{.name = "hard", .hardlink = "../outside"}}, "points outside"},
      {{{.name = "tty", .type = AE_IFCHR}}, "device, FIFO or socket"},
      {{{.name = "disk", .type = AE_IFBLK}}, "device, FIFO or socket"},
      {{{.name = "pipe", .type = AE_IFIFO}}, "device, FIFO or socket"},
  };
  for (const auto& [entries, message] : cases) {
    fs::remove_all(out_);
    fs::create_directory(out_);
    const auto result = unpack(entries);
    ASSERT_FALSE(result) << entries.front().name;
    EXPECT_NE(display(result.error()).find(message), std::string::npos) << display(result.error());
    EXPECT_FALSE(fs::exists(outside_)) << entries.front().name;
  }
  // A hard link to a file outside, named by an absolute path, finds nothing
  // inside to link to.
  fs::remove_all(out_);
  fs::create_directory(out_);
  write_file(outside_, "secret");
  // Without its leading slash the target is looked up beneath `out_`, where no such folder exists,
  // so the link fails although the outside file is there.
  EXPECT_FALSE(unpack({{.name = "hard", .hardlink = outside_.string()}}));
  EXPECT_FALSE(fs::exists(out_ / "hard"));
}

TEST_F(UnpackTest, SizeAndEntryLimits) {
  const UnpackLimits small{.max_total_bytes = 1 << 20, .max_entries = 4};
  // 8 << 20 is 8388608 bytes against a limit of 1048576.
  const auto bomb = unpack({{.name = "zeros", .zeros = 8 << 20}}, small);
  ASSERT_FALSE(bomb);
  EXPECT_NE(display(bomb.error()).find("more than 1048576 bytes"), std::string::npos)
      << display(bomb.error());
  // A refused file may be missing or partly written; it just must not have grown past the limit.
  EXPECT_FALSE(fs::exists(out_ / "zeros") && fs::file_size(out_ / "zeros") > (1u << 20));

  // Many small files add up as well.
  std::vector<TarEntry> many;
  // Two files take 800000 bytes and leave 248576, so the third, of 400000, goes over. Each one
  // alone would fit.
  for (int i = 0; i < 3; ++i) many.push_back({.name = fmt::format("f{}", i), .zeros = 400000});
  const auto summed = unpack(many, small);
  ASSERT_FALSE(summed);
  EXPECT_NE(display(summed.error()).find("more than 1048576 bytes"), std::string::npos);

  std::vector<TarEntry> crowd;
  // The fifth entry is the first one over the limit of 4.
  for (int i = 0; i < 5; ++i) crowd.push_back({.name = fmt::format("e{}", i), .content = "x"});
  const auto crowded = unpack(crowd, small);
  ASSERT_FALSE(crowded);
  EXPECT_NE(display(crowded.error()).find("more than 4 entries"), std::string::npos);

  // Exactly the limit is accepted, because the unpacker refuses only what is greater. The counts
  // start from zero with each `unpack_package` call, so the earlier packages do not matter.
  EXPECT_TRUE(unpack({{.name = "fits", .zeros = 1 << 20}}, small));
}

// Each refusal with its kind and the whole sentence the update log shows.
TEST_F(UnpackTest, RefusalsNameTheirKindInOneSentence) {
  struct Case {
    std::vector<TarEntry> entries;
    UpdateErrorKind kind;
    std::string message;
  };
  // Two entries must be allowed here, or the "loop" case would be refused for its count before its
  // path is looked at.
  const UnpackLimits small{.max_total_bytes = 1 << 20, .max_entries = 2};
  const Case cases[] = {
      {{{.name = "../outside"}},
       UpdateErrorKind::EntryOutside,
       "entry \"../outside\" leaves the unpack folder"},
      {{{.name = "evil", .type = AE_IFLNK, .symlink = "/etc"}},
       UpdateErrorKind::LinkOutside,
       "link \"evil\" points outside the unpack folder"},
      {{{.name = "loop", .type = AE_IFLNK, .symlink = "."}, {.name = "loop/x", .content = "x"}},
       UpdateErrorKind::EntryThroughLink,
       "entry \"loop/x\": the path passes through a link or a file"},
      {{{.name = "pipe", .type = AE_IFIFO}},
       UpdateErrorKind::SpecialEntry,
       "entry \"pipe\" is a device, FIFO or socket"},
      {{{.name = "zeros", .zeros = 2 << 20}},
       UpdateErrorKind::UnpacksTooLarge,
       "the package unpacks to more than 1048576 bytes"},
      {{{.name = "a"}, {.name = "b"}, {.name = "c"}},
       UpdateErrorKind::TooManyEntries,
       "the package has more than 2 entries"},
  };
  for (const Case& c : cases) {
    fs::remove_all(out_);
    fs::create_directory(out_);
    const auto result = unpack(c.entries, small);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().kind, c.kind) << c.message;
    EXPECT_EQ(display(result.error()), c.message);
  }
  // The folder is opened before the package, so the error is the folder's own ENOENT, whatever the
  // package holds.
  const auto missing_folder = unpack_package(dir_.path() / "package.tar.gz", dir_.path() / "no-folder");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(display(missing_folder.error()), "No such file or directory (os error 2)");
}

TEST_F(UnpackTest, DamagedPackages) {
  const fs::path package = dir_.path() / "package.tar.gz";
  write_file(package, "this is not gzip at all");
  EXPECT_FALSE(unpack_package(package, out_));
  EXPECT_FALSE(unpack_package(dir_.path() / "missing.tar.gz", out_));
  // A good package cut short.
  ASSERT_TRUE(write_package(package, {{.name = "big", .zeros = 1 << 20}}));
  const std::string bytes = read_file(package);
  // The first half keeps the good start of the package, so the refusal has to come from the data
  // running out.
  write_file(package, bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(unpack_package(package, out_));
}

// Broken compressed streams for which the archive library may give no
// error text: each is refused with a sentence, never a crash.
TEST_F(UnpackTest, BrokenCompressedStreamsAreRefusedWithAText) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The lengths are given because the bytes include zeros, at which a string built from a plain
  // literal would end.
  const Case cases[] = {
      {"gzip header inside a gzip header",
       std::string("\x1f\x8b\x08\x00\x13\x60\x20\x1f\x8b\x08\x6b\x02\x00", 13)},
      {"gzip magic alone", std::string("\x1f\x8b", 2)},
      {"gzip header without data", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)},
      {"empty file", std::string()},
  };
  const fs::path package = dir_.path() / "package.tar.gz";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(package, c.bytes);
    const auto unpacked = unpack_package(package, out_);
    ASSERT_FALSE(unpacked);
    // The library may have no text for its error, so the sentence must not depend on it.
    EXPECT_FALSE(display(unpacked.error()).empty());
  }
}

}  // namespace
}  // namespace update_test
