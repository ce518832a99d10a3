/*
 * Turns an event name and a JSON payload into one line of text and hands it to the raw file layer.
 * log_event reads the clock, journal_line merges payload, time and name into one object, and
 * compact_json walks that object recursively into a string. The double formatter works on a
 * caller's buffer alone, without allocating. No state is kept between calls.
 */
#include "app_state/journal.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "json_text.hpp"
#include "raw_fs.hpp"

namespace app_state {

namespace detail {

// Takes the shortest scientific text, splits it into digits and exponent, then places the decimal
// point itself. The value must be finite, since the parsing relies on an 'e' being present.
std::size_t format_json_double(double value, char* out) noexcept {
  std::size_t at = 0;
  // Testing the sign bit rather than value < 0 also catches negative zero, which comes out as
  // "-0.0".
  if (std::signbit(value)) {
    out[at++] = '-';
    value = -value;
  }
  if (value == 0) {
    std::memcpy(out + at, "0.0", 3);
    return at + 3;
  }
  // Shortest round-trip digits and their decimal exponent.
  char scientific[40];
  const auto result =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const std::size_t e = text.find('e');
  char digits[24];
  std::size_t length = 0;
  for (const char c : text.substr(0, e)) {
    if (c != '.') digits[length++] = c;
  }
  int exponent = 0;
  // from_chars accepts a minus sign but rejects a plus, so the '+' of "e+03" has to be stepped
  // over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  // A non-negative k is the number of zeros to append; a negative one means the point falls inside
  // or before the digits. For 1234.5 the digits are "12345", kk is 4 and k is -1.
  const int k = kk - static_cast<int>(length);
  auto put_exponent = [&](int exp) {
    out[at++] = 'e';
    if (exp < 0) {
      out[at++] = '-';
      exp = -exp;
    }
    at += format_decimal(static_cast<std::uint64_t>(exp), out + at);
  };
  // Whole numbers: 1500 has digits "15", kk 4 and k 2, giving "1500.0".
  if (k >= 0 && kk <= 16) {
    std::memcpy(out + at, digits, length);
    at += length;
    for (int i = 0; i < k; ++i) out[at++] = '0';
    out[at++] = '.';
    out[at++] = '0';
  } else if (kk > 0 && kk <= 16) {
    std::memcpy(out + at, digits, static_cast<std::size_t>(kk));
    at += static_cast<std::size_t>(kk);
    out[at++] = '.';
    std::memcpy(out + at, digits + kk, length - static_cast<std::size_t>(kk));
    at += length - static_cast<std::size_t>(kk);
  } else if (kk > -5 && kk <= 0) {
    // Here -kk zeros follow the point: 0.00012 has digits "12" and kk -3, giving "0.00012".
    out[at++] = '0';
    out[at++] = '.';
    for (int i = 0; i < -kk; ++i) out[at++] = '0';
    std::memcpy(out + at, digits, length);
    at += length;
  } else {
    // One digit goes before the point, and no ".0" is added to a lone digit: 1e16 has kk 17 and
    // becomes "1e16".
    out[at++] = digits[0];
    if (length > 1) {
      out[at++] = '.';
      std::memcpy(out + at, digits + 1, length - 1);
      at += length - 1;
    }
    put_exponent(kk - 1);
  }
  return at;
}

}  // namespace detail

namespace {

// Offers the same two put overloads as FdWriter, so write_json_string can serve both. It borrows
// the string, which must outlive it.
struct StringSink {
  std::string& out;
  void put(char c) { out.push_back(c); }
  void put(std::string_view text) { out.append(text); }
};

// Recurses once per nesting level, so stack use grows with the depth of the payload.
void write_compact(StringSink& sink, const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::object: {
      sink.put('{');
      bool first = true;
      // The object map orders keys by their bytes already.
      for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) sink.put(',');
        first = false;
        detail::write_json_string(sink, key);
        sink.put(':');
        write_compact(sink, member);
      }
      sink.put('}');
      return;
    }
    case Kind::array: {
      sink.put('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) sink.put(',');
        first = false;
        write_compact(sink, element);
      }
      sink.put(']');
      return;
    }
    case Kind::string:
      detail::write_json_string(sink, value.get_ref<const std::string&>());
      return;
    case Kind::boolean:
      sink.put(value.get<bool>() ? std::string_view("true") : std::string_view("false"));
      return;
    case Kind::number_integer:
      sink.put(std::to_string(value.get<std::int64_t>()));
      return;
    case Kind::number_unsigned:
      sink.put(std::to_string(value.get<std::uint64_t>()));
      return;
    case Kind::number_float: {
      const double number = value.get<double>();
      // JSON has no spelling for infinity or NaN, and the formatter below could not parse their
      // text.
      if (!std::isfinite(number)) {
        sink.put(std::string_view("null"));
        return;
      }
      char buffer[40];
      sink.put(std::string_view(buffer, detail::format_json_double(number, buffer)));
      return;
    }
    case Kind::null:
    // Binary data is not encoded: its bytes are dropped and null stands in their place.
    case Kind::binary:
    case Kind::discarded:
      sink.put(std::string_view("null"));
      return;
  }
}

}  // namespace

std::string compact_json(const nlohmann::json& value) {
  std::string out;
  StringSink sink{out};
  write_compact(sink, value);
  return out;
}

std::string journal_line(std::string_view name, nlohmann::json payload, std::uint64_t ts) {
  nlohmann::json line = nlohmann::json::object();
  if (payload.is_object()) {
    line = std::move(payload);
  } else {
    line["data"] = std::move(payload);
  }
  // Set after the payload is in place, so these two win over fields of the same name. Payload 7 at
  // time 5 for event "x" gives {"data":7,"ev":"x","ts":5}.
  line["ts"] = ts;
  line["ev"] = std::string(name);
  std::string text = compact_json(line);
  // Line feeds inside strings were escaped as \n, so this is the sole raw one and marks the end of
  // the record.
  text.push_back('\n');
  return text;
}

void log_event(std::string_view name, nlohmann::json payload) {
  try {
    detail::append_journal_line(journal_line(name, std::move(payload), detail::now_secs()));
  } catch (...) {
    // The journal never disturbs its caller, not even when memory runs out.
  }
}

}  // namespace app_state
