#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "velm_layout/face_key.hpp"

namespace {

using velm_layout::FaceKey;
using velm_layout::FaceKeyHash;

// Keys compare by identity, so equal texts must share one identity however
// the key was made, and different texts must never share one.
TEST(FaceKey, EqualTextsAreOneKeyAndDifferentTextsAreNot) {
  const std::string built = std::string("DejaVu") + "Serif-Bold";  // not a literal's storage
  const struct {
    FaceKey a{};
    FaceKey b{};
    bool equal;
  } cases[] = {
      {FaceKey("DejaVuSerif-Bold"), FaceKey(built), true},
      {FaceKey(std::string_view(built)), FaceKey(built.c_str()), true},
      {FaceKey("DejaVuSerif"), FaceKey("DejaVuSerif-Bold"), false},
      {FaceKey("Face#1"), FaceKey("Face#10"), false},
      {FaceKey("dejavuserif"), FaceKey("DejaVuSerif"), false},  // keys are exact
      {FaceKey(), FaceKey(""), true},
      {FaceKey(), FaceKey("x"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.str() << " / " << c.b.str();
    EXPECT_EQ(c.a.identity() == c.b.identity(), c.equal) << c.a.str() << " / " << c.b.str();
    EXPECT_EQ(c.a.str() == c.b.str(), c.equal) << c.a.str() << " / " << c.b.str();
    if (c.equal) {
      EXPECT_EQ(FaceKeyHash{}(c.a), FaceKeyHash{}(c.b));
    }
  }
}

TEST(FaceKey, ReadsBackItsTextAndComparesWithPlainText) {
  const FaceKey key("Inter18pt-Medium");
  EXPECT_EQ(key.str(), "Inter18pt-Medium");
  EXPECT_EQ(static_cast<std::string_view>(key), "Inter18pt-Medium");
  EXPECT_TRUE(key == "Inter18pt-Medium");
  EXPECT_TRUE(key == std::string("Inter18pt-Medium"));
  EXPECT_FALSE(key == "Inter18pt");
  EXPECT_FALSE(key.empty());
  const FaceKey none{};
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.str(), "");
  EXPECT_TRUE(none == "");
}

// Layout passes on several threads make keys at once: every thread must get
// the same identity for the same text.
TEST(FaceKey, KeysMadeOnSeveralThreadsAgree) {
  constexpr int kThreads = 4;
  constexpr int kNames = 200;
  // Each thread walks the names in its own order (steps prime to the count).
  constexpr int kSteps[kThreads] = {1, 3, 7, 9};
  std::vector<std::vector<std::uintptr_t>> seen(kThreads, std::vector<std::uintptr_t>(kNames));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen, &kSteps] {
      for (int n = 0; n < kNames; ++n) {
        const int name = (n * kSteps[t]) % kNames;
        const std::string text = "ThreadFace-" + std::to_string(name);
        const FaceKey key(text);
        seen[t][name] = key.identity();
        // Read back on the thread that may not have made it.
        if (key.str() != text) seen[t][name] = 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int n = 0; n < kNames; ++n) {
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][n], seen[0][n]) << n;
    EXPECT_EQ(FaceKey("ThreadFace-" + std::to_string(n)).identity(), seen[0][n]);
  }
}

// Numbers come in blocks: texts on both sides of a block's edge, made after
// many others, must still read back as they were given.
TEST(FaceKey, ManyKeysReadBackTheirTexts) {
  std::vector<std::pair<FaceKey, std::string>> made;
  for (int n = 0; n < 3000; ++n) {
    std::string text = "ManyFace-" + std::to_string(n);
    made.emplace_back(FaceKey(text), std::move(text));
  }
  for (const auto& [key, text] : made) {
    EXPECT_EQ(key.str(), text);
    EXPECT_EQ(FaceKey(text), key);
  }
  EXPECT_NE(made.front().first, made.back().first);
}

}  // namespace
