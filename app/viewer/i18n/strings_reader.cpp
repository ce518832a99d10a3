// The strict reader of the string tables. nlohmann-json's SAX parser does the
// JSON syntax; this handler applies the record rules as each event arrives, so
// an unknown or repeated key is refused before its value is read. Texts are
// collected into one flat list in declared order and moved into the typed
// record at the end.
//
// Error positions follow the reader's position at the moment it gave up,
// counted in bytes: an error found after consuming a token is placed at the
// byte before the reading point, one found while looking at a character is
// placed on that character.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "velm_base/debug_text.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
namespace {

struct RecordShape;

struct FieldShape {
  std::string_view name;
  const RecordShape* record;  // null for a text
};

struct RecordShape {
  std::string_view name;  // "Strings", "Plural", ...
  std::span<const FieldShape> fields;
};

constexpr std::size_t flat_size(const RecordShape& shape) {
  std::size_t total = 0;
  for (const FieldShape& field : shape.fields) {
    total += field.record == nullptr ? 1 : flat_size(*field.record);
  }
  return total;
}

constexpr std::size_t flat_offset(const RecordShape& shape, std::size_t index) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const FieldShape& field = shape.fields[i];
    total += field.record == nullptr ? 1 : flat_size(*field.record);
  }
  return total;
}

constexpr FieldShape kPluralFields[] = {{"one", nullptr}, {"other", nullptr}};
constexpr RecordShape kPlural{"Plural", kPluralFields};

#define VELM_I18N_TEXT_SHAPE(key) FieldShape{#key, nullptr},
#define VELM_I18N_PLURAL_SHAPE(key) FieldShape{#key, &kPlural},
#define VELM_I18N_SHAPE(Record, FIELDS)                                                              \
  constexpr FieldShape k##Record##Fields[] = {FIELDS(VELM_I18N_TEXT_SHAPE, VELM_I18N_PLURAL_SHAPE)}; \
  constexpr RecordShape k##Record{#Record, k##Record##Fields};

VELM_I18N_SHAPE(App, VELM_I18N_APP_FIELDS)
VELM_I18N_SHAPE(FileMsg, VELM_I18N_FILE_FIELDS)
VELM_I18N_SHAPE(SaveMsg, VELM_I18N_SAVE_FIELDS)
VELM_I18N_SHAPE(EditMsg, VELM_I18N_EDIT_FIELDS)
VELM_I18N_SHAPE(ErrMsg, VELM_I18N_ERR_FIELDS)
VELM_I18N_SHAPE(TimeMsg, VELM_I18N_TIME_FIELDS)
VELM_I18N_SHAPE(Ui, VELM_I18N_UI_FIELDS)
VELM_I18N_SHAPE(Menu, VELM_I18N_MENU_FIELDS)
VELM_I18N_SHAPE(Sidebar, VELM_I18N_SIDEBAR_FIELDS)
VELM_I18N_SHAPE(Home, VELM_I18N_HOME_FIELDS)
VELM_I18N_SHAPE(Prefs, VELM_I18N_PREFS_FIELDS)
VELM_I18N_SHAPE(Color, VELM_I18N_COLOR_FIELDS)
VELM_I18N_SHAPE(Para, VELM_I18N_PARA_FIELDS)
VELM_I18N_SHAPE(Update, VELM_I18N_UPDATE_FIELDS)
VELM_I18N_SHAPE(TabsDialog, VELM_I18N_TABS_DIALOG_FIELDS)
VELM_I18N_SHAPE(Table, VELM_I18N_TABLE_FIELDS)
VELM_I18N_SHAPE(Find, VELM_I18N_FIND_FIELDS)
VELM_I18N_SHAPE(DialogDemo, VELM_I18N_DIALOG_DEMO_FIELDS)
VELM_I18N_SHAPE(Sheet, VELM_I18N_SHEET_FIELDS)

#undef VELM_I18N_SHAPE
#undef VELM_I18N_PLURAL_SHAPE
#undef VELM_I18N_TEXT_SHAPE

constexpr FieldShape kCmdFields[] = {{"table", &kTable}};
constexpr RecordShape kCmd{"Cmd", kCmdFields};

#define VELM_I18N_SECTION_SHAPE(key, Record, FIELDS) FieldShape{#key, &k##Record},
#define VELM_I18N_CMD_SHAPE(key) FieldShape{#key, &kCmd},
constexpr FieldShape kStringsFields[] = {VELM_I18N_SECTIONS(VELM_I18N_SECTION_SHAPE, VELM_I18N_CMD_SHAPE)};
#undef VELM_I18N_CMD_SHAPE
#undef VELM_I18N_SECTION_SHAPE
constexpr RecordShape kStrings{"Strings", kStringsFields};

static_assert(std::size(kStringsFields) == 19);
static_assert(flat_size(kStrings) == kStringsTextCount);

// No record has more fields than this.
constexpr std::size_t kMaxFields = 128;
static_assert(std::size(kSheetFields) <= kMaxFields);

std::string expected_names(const RecordShape& shape) {
  const auto& fields = shape.fields;
  if (fields.size() == 1) return fmt::format("`{}`", fields[0].name);
  if (fields.size() == 2) return fmt::format("`{}` or `{}`", fields[0].name, fields[1].name);
  std::string out = "one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", fields[i].name);
  }
  return out;
}

std::string array_expectation(const RecordShape& shape) {
  return fmt::format("struct {} with {} element{}", shape.name, shape.fields.size(),
                     shape.fields.size() == 1 ? "" : "s");
}

using velm_base::debug_quoted;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One open object or array of a record being read.
struct Frame {
  const RecordShape* shape;
  std::size_t base;  // flat index of the record's first text
  bool is_array;
  std::size_t next = 0;     // array form: position of the next element
  std::size_t pending = 0;  // object form: field whose value comes next
  std::bitset<kMaxFields> given;
};

// What the next value must be.
struct Expectation {
  const RecordShape* record;  // null: a text
  std::size_t flat_index;     // where its texts go
};

// Counts the bytes that the JSON lexer has taken so far, so that each SAX
// event can be placed in the table.
struct ReadTracker {
  const char* begin;
  std::size_t taken = 0;
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, ReadTracker* tracker) : at_(at), tracker_(tracker) {}

  reference operator*() const {
    tracker_->taken = static_cast<std::size_t>(at_ - tracker_->begin) + 1;
    return *at_;
  }
  CountingIterator& operator++() {
    ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++at_;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  ReadTracker* tracker_ = nullptr;
};

class TableReader {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  TableReader(std::string_view text, const ReadTracker& tracker)
      : text_(text), tracker_(tracker), texts_(kStringsTextCount) {}

  // SAX events. Returning false stops the parser; the error is then set.
  bool null() { return scalar(false, "null"); }
  bool boolean(bool value) { return scalar(false, value ? "boolean `true`" : "boolean `false`"); }
  bool number_integer(number_integer_t value) { return scalar(true, fmt::format("integer `{}`", value)); }
  bool number_unsigned(number_unsigned_t value) { return scalar(true, fmt::format("integer `{}`", value)); }
  bool number_float(number_float_t value, const string_t& /*raw*/) {
    std::string digits = velm_base::format_shortest(value);
    if (digits.find_first_of(".eEinN") == std::string::npos) digits += ".0";
    return scalar(true, fmt::format("floating point `{}`", digits));
  }
  bool binary(binary_t& /*value*/) { return fail_here("unexpected binary value"); }

  bool string(string_t& value) {
    std::optional<Expectation> want = next_expectation();
    if (!want) return false;
    if (want->record != nullptr) {
      return fail_at(tracker_.taken, fmt::format("invalid type: string {}, expected struct {}",
                                                 debug_quoted(value), want->record->name));
    }
    texts_[want->flat_index] = std::move(value);
    value_done();
    anchor_ = tracker_.taken;
    return true;
  }

  bool start_object(std::size_t /*size*/) { return open(false); }
  bool start_array(std::size_t /*size*/) { return open(true); }

  bool key(string_t& name) {
    Frame& frame = frames_.back();
    const auto& fields = frame.shape->fields;
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&](const FieldShape& field) { return field.name == name; });
    // A refused key is placed after any blanks that follow it, where the
    // reader stands when it gives up on the object.
    const std::size_t stop = skip_space(tracker_.taken);
    if (it == fields.end()) {
      return fail_at(stop,
                     fmt::format("unknown field `{}`, expected {}", name, expected_names(*frame.shape)));
    }
    const auto index = static_cast<std::size_t>(it - fields.begin());
    if (frame.given.test(index)) return fail_at(stop, fmt::format("duplicate field `{}`", name));
    frame.given.set(index);
    frame.pending = index;
    anchor_ = tracker_.taken;
    return true;
  }

  bool end_object() {
    const Frame& frame = frames_.back();
    for (std::size_t i = 0; i < frame.shape->fields.size(); ++i) {
      if (!frame.given.test(i)) {
        return fail_at(tracker_.taken, fmt::format("missing field `{}`", frame.shape->fields[i].name));
      }
    }
    return close();
  }

  bool end_array() {
    const Frame& frame = frames_.back();
    if (frame.next < frame.shape->fields.size()) {
      return fail_at(tracker_.taken, fmt::format("invalid length {}, expected {}", frame.next,
                                                 array_expectation(*frame.shape)));
    }
    return close();
  }

  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    if (error_set_) return false;
    if (!frames_.empty() && full_array(frames_.back())) {
      array_overrun();
      return false;
    }
    // The lexer counts the character it stopped on; at the end of the text
    // that is one past the last byte.
    const std::size_t at = position == 0 ? 0 : std::min(position - 1, text_.size());
    std::string_view what = error.what();
    if (const std::size_t colon = what.find(": "); colon != std::string_view::npos)
      what.remove_prefix(colon + 2);
    if (at >= text_.size()) {
      std::string message = "EOF while parsing a value";
      if (what.find("missing closing quote") != std::string_view::npos) {
        message = "EOF while parsing a string";
      } else if (!frames_.empty()) {
        message = frames_.back().is_array ? "EOF while parsing a list" : "EOF while parsing an object";
      }
      set_error(text_.size(), std::move(message));
      return false;
    }
    const char c = text_[at];
    if ((c == ']' || c == '}') && previous_significant(at) == ',') {
      set_error(at + 1, "trailing comma");
      return false;
    }
    set_error(at + 1, std::string(what));
    return false;
  }

  // After the parser stopped at the end of the top-level value: only blanks
  // may follow.
  bool check_rest() {
    const std::size_t at = skip_space(end_);
    if (at < text_.size()) {
      set_error(at + 1, "trailing characters");
      return false;
    }
    return true;
  }

  bool finished() const { return finished_; }
  bool failed() const { return error_set_; }
  StringsError take_error() { return std::move(error_); }
  std::vector<std::string>& texts() { return texts_; }

 private:
  std::size_t skip_space(std::size_t at) const {
    while (at < text_.size() && is_json_space(text_[at])) ++at;
    return at;
  }

  char previous_significant(std::size_t at) const {
    while (at > 0) {
      --at;
      if (!is_json_space(text_[at])) return text_[at];
    }
    return '\0';
  }

  static bool full_array(const Frame& frame) {
    return frame.is_array && frame.next >= frame.shape->fields.size();
  }

  // The line and column of the reading point `index`: the line counts line
  // feeds before it, the column the bytes between the last one and it.
  void set_error(std::size_t index, std::string message) {
    index = std::min(index, text_.size());
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < index; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    error_ = StringsError{std::move(message), line, column};
    error_set_ = true;
  }

  bool fail_at(std::size_t index, std::string message) {
    set_error(index, std::move(message));
    return false;
  }

  bool fail_here(std::string message) { return fail_at(tracker_.taken, std::move(message)); }

  // A full array met something after its last field: a closing bracket is
  // fine (handled by end_array); a comma before the bracket is a trailing
  // comma; anything else is trailing characters.
  void array_overrun() {
    std::size_t at = skip_space(anchor_);
    if (at < text_.size() && text_[at] == ',') {
      at = skip_space(at + 1);
      if (at < text_.size() && text_[at] == ']') {
        set_error(at + 1, "trailing comma");
        return;
      }
    }
    if (at >= text_.size()) {
      set_error(text_.size(), "EOF while parsing a list");
      return;
    }
    set_error(at + 1, "trailing characters");
  }

  // Where the value that is about to be read goes, or none when nothing may
  // come here (the error is then set).
  std::optional<Expectation> next_expectation() {
    if (frames_.empty()) {
      if (finished_) return std::nullopt;
      return Expectation{&kStrings, 0};
    }
    const Frame& frame = frames_.back();
    if (frame.is_array) {
      if (full_array(frame)) {
        array_overrun();
        return std::nullopt;
      }
      return Expectation{frame.shape->fields[frame.next].record,
                         frame.base + flat_offset(*frame.shape, frame.next)};
    }
    return Expectation{frame.shape->fields[frame.pending].record,
                       frame.base + flat_offset(*frame.shape, frame.pending)};
  }

  // A field of the innermost record has its value.
  void value_done() {
    if (!frames_.empty() && frames_.back().is_array) ++frames_.back().next;
  }

  // Where a refused number ends: the lexer looked one byte past it, so the
  // end is found again from the value's start.
  std::size_t number_end() const {
    std::size_t at = skip_space(anchor_);
    if (at < text_.size() && (text_[at] == ':' || text_[at] == ',')) at = skip_space(at + 1);
    const auto digits = [&] {
      while (at < text_.size() && text_[at] >= '0' && text_[at] <= '9') ++at;
    };
    if (at < text_.size() && text_[at] == '-') ++at;
    digits();
    if (at < text_.size() && text_[at] == '.') {
      ++at;
      digits();
    }
    if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
      ++at;
      if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
      digits();
    }
    return at;
  }

  // A number, boolean or null: never a field of the tables.
  bool scalar(bool is_number, std::string description) {
    std::optional<Expectation> want = next_expectation();
    if (!want) return false;
    const std::size_t end = is_number ? number_end() : tracker_.taken;
    const std::string expected =
        want->record == nullptr ? std::string("a string") : fmt::format("struct {}", want->record->name);
    return fail_at(end, fmt::format("invalid type: {}, expected {}", description, expected));
  }

  bool open(bool is_array) {
    std::optional<Expectation> want = next_expectation();
    if (!want) return false;
    if (want->record == nullptr) {
      // Refused before the bracket is taken: the reader stands on it.
      return fail_at(tracker_.taken - 1,
                     fmt::format("invalid type: {}, expected a string", is_array ? "sequence" : "map"));
    }
    frames_.push_back(Frame{want->record, want->flat_index, is_array});
    anchor_ = tracker_.taken;
    return true;
  }

  bool close() {
    frames_.pop_back();
    anchor_ = tracker_.taken;
    if (frames_.empty()) {
      finished_ = true;
      end_ = tracker_.taken;
      // Stop here: what follows the table is checked by check_rest.
      return false;
    }
    value_done();
    return true;
  }

  std::string_view text_;
  const ReadTracker& tracker_;
  std::vector<std::string> texts_;
  std::vector<Frame> frames_;
  std::size_t anchor_ = 0;  // reading point after the last complete token
  std::size_t end_ = 0;     // reading point after the top-level value
  bool finished_ = false;
  bool error_set_ = false;
  StringsError error_;
};

// Moves the flat texts, in declared order, into the typed record.
class RecordFiller {
 public:
  explicit RecordFiller(std::vector<std::string>& texts) : texts_(texts) {}

  Strings fill() {
    Strings s;
#define VELM_I18N_FILL_TEXT(key) record.key = take();
#define VELM_I18N_FILL_PLURAL(key) \
  record.key.one = take();         \
  record.key.other = take();
#define VELM_I18N_FILL_SECTION(key, Record, FIELDS)    \
  {                                                    \
    auto& record = s.key;                              \
    FIELDS(VELM_I18N_FILL_TEXT, VELM_I18N_FILL_PLURAL) \
  }
#define VELM_I18N_FILL_CMD(key)                                        \
  {                                                                    \
    auto& record = s.key.table;                                        \
    VELM_I18N_TABLE_FIELDS(VELM_I18N_FILL_TEXT, VELM_I18N_FILL_PLURAL) \
  }
    VELM_I18N_SECTIONS(VELM_I18N_FILL_SECTION, VELM_I18N_FILL_CMD)
#undef VELM_I18N_FILL_CMD
#undef VELM_I18N_FILL_SECTION
#undef VELM_I18N_FILL_PLURAL
#undef VELM_I18N_FILL_TEXT
    if (next_ != texts_.size()) velm_base::fatal("string table fields and record disagree");
    return s;
  }

 private:
  std::string take() { return std::move(texts_[next_++]); }

  std::vector<std::string>& texts_;
  std::size_t next_ = 0;
};

}  // namespace

std::string display(const StringsError& error) {
  return fmt::format("Error({}, line: {}, column: {})", debug_quoted(error.message), error.line,
                     error.column);
}

std::expected<Strings, StringsError> deserialize_strings(std::string_view table) {
  // A byte-order mark is not JSON white space; the lexer would skip it.
  if (table.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(StringsError{"expected value", 1, 1});
  }
  ReadTracker tracker{table.data()};
  TableReader reader(table, tracker);
  const CountingIterator first(table.data(), &tracker);
  const CountingIterator last(table.data() + table.size(), &tracker);
  nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json,
                            /*strict=*/false);
  if (reader.failed()) return std::unexpected(reader.take_error());
  if (!reader.finished()) {
    // The parser ended without a value and without an error: empty input.
    return std::unexpected(StringsError{"EOF while parsing a value", 1, 0});
  }
  if (!reader.check_rest()) return std::unexpected(reader.take_error());
  return RecordFiller(reader.texts()).fill();
}

}  // namespace viewer::i18n
