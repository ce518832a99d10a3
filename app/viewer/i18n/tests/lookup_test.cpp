// Lookup by language, the current language and the one-time loading of
// each table. Every case runs in a process of its own, so "not loaded yet"
// is observable.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
namespace {

// A suite of its own: it needs a process that has not read a table yet.
TEST(LookupFirstUse, OneRecordPerLanguageLoadedOnFirstUse) {
  EXPECT_FALSE(strings_loaded(Lang::En));
  EXPECT_FALSE(strings_loaded(Lang::Vi));
  const Strings& first = strings_for(Lang::En);
  const Strings& second = strings_for(Lang::En);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(&first, &strings_en());
  EXPECT_TRUE(strings_loaded(Lang::En));
  EXPECT_FALSE(strings_loaded(Lang::Vi));
  EXPECT_EQ(&strings_for(Lang::Vi), &strings_vi());
  EXPECT_TRUE(strings_loaded(Lang::Vi));
  EXPECT_NE(&strings_en(), &strings_vi());
}

TEST(Lookup, ConcurrentFirstLookupsShareOneRecord) {
  std::vector<const Strings*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &strings_for(i % 2 ? Lang::En : Lang::Vi); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? &strings_en() : &strings_vi());
}

TEST(Lookup, CurrentLanguageFollowsTheChoice) {
  EXPECT_EQ(current_lang(), Lang::Vi);
  set_current_lang(Lang::En);
  EXPECT_EQ(strings_for(current_lang()).file.save_as_prompt, "Save the document as");
  const std::string_view english_title = strings_for(current_lang()).prefs.title;
  set_current_lang(Lang::Vi);
  EXPECT_EQ(strings_for(current_lang()).file.save_as_prompt, "Lưu tài liệu thành");
  // The English record stays loaded and earlier views stay valid.
  EXPECT_TRUE(strings_loaded(Lang::En));
  EXPECT_EQ(english_title, "Preferences");
}

TEST(Lookup, PluralChoice) {
  const Strings& en = strings_en();
  const Strings& vi = strings_vi();
  EXPECT_EQ(plural_form(en.time.minutes_ago, Lang::En, 1), "{n} minute ago");
  EXPECT_EQ(plural_form(vi.time.minutes_ago, Lang::Vi, 1), "{n} phút trước");
  EXPECT_EQ(&plural_form(vi.time.minutes_ago, Lang::Vi, 1), &vi.time.minutes_ago.other);
  for (const std::uint64_t n : {0, 2, 21}) {
    EXPECT_EQ(&plural_form(en.time.hours_ago, Lang::En, n), &en.time.hours_ago.other) << n;
    EXPECT_EQ(&plural_form(vi.time.hours_ago, Lang::Vi, n), &vi.time.hours_ago.other) << n;
  }
  // The choice follows the language, not the table the Plural came from.
  EXPECT_EQ(&plural_form(en.tabs_dialog.more_rows, Lang::Vi, 1), &en.tabs_dialog.more_rows.other);
  // Vietnamese forms are identical.
  EXPECT_EQ(vi.time.minutes_ago.one, vi.time.minutes_ago.other);
  EXPECT_EQ(vi.tabs_dialog.more_rows.one, vi.tabs_dialog.more_rows.other);
}

TEST(LoadFailure, BrokenTableStopsTheProgramWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A table lacking `err` and everything after it.
  const std::string broken = "{\n  \"app\": [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\"]\n}\n";
  EXPECT_DEATH((void)load_strings_or_stop(broken, "assets/i18n/vi.json"),
               "assets/i18n/vi\\.json sai cấu trúc: Error\\(\"missing field `file`\", line: 3, column: 1\\)");
  EXPECT_DEATH(
      (void)load_strings_or_stop("{\"app\": 5}", "assets/i18n/en.json"),
      "assets/i18n/en\\.json sai cấu trúc: Error\\(\"invalid type: integer `5`, expected struct App\", "
      "line: 1, column: 9\\)");
  // The embedded tables go through the same path and read.
  EXPECT_EQ(load_strings_or_stop(embedded_table(Lang::Vi), "assets/i18n/vi.json"), strings_vi());
}

}  // namespace
}  // namespace viewer::i18n
