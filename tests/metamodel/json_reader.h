// A small strict JSON reader for tests: parses one complete JSON text into a tree of values and
// throws std::runtime_error on anything that is not well-formed JSON (including trailing text).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace testjson {

// Parses by recursive descent with a single cursor over a borrowed string: parseValue picks the
// rule from one character, each rule consumes just its own text, and the callers skip the white
// space around it. Arrays and objects call back into parseValue, so nesting in the text becomes
// depth on the stack. Malformed text ends in fail, which reports the offset of the cursor. Value
// is declared ahead because Array and Object name it before its definition.
struct Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value>;

// Being the first alternative of the variant, it makes a default-constructed Value a JSON null.
struct Null {
  bool operator==(Null const&) const = default;
};

// The accessors throw std::bad_variant_access when the value is of another kind, so a test that
// expects the wrong kind fails instead of reading garbage.
struct Value {
  std::variant<Null, bool, double, std::string, Array, Object> data;

  bool isNull() const { return std::holds_alternative<Null>(data); }
  bool isString() const { return std::holds_alternative<std::string>(data); }
  bool isBool() const { return std::holds_alternative<bool>(data); }
  bool isNumber() const { return std::holds_alternative<double>(data); }
  bool isArray() const { return std::holds_alternative<Array>(data); }
  bool isObject() const { return std::holds_alternative<Object>(data); }
  std::string const& string() const { return std::get<std::string>(data); }
  bool boolean() const { return std::get<bool>(data); }
  double number() const { return std::get<double>(data); }
  Array const& array() const { return std::get<Array>(data); }
  Object const& object() const { return std::get<Object>(data); }
};

class Reader {
 public:
  // An empty text reaches parseNumber and fails with "bad value" at offset 0. The result owns its
  // strings and does not depend on the text afterwards.
  static Value parse(std::string const& text) {
    Reader reader(text);
    reader.skipSpace();
    Value value = reader.parseValue();
    reader.skipSpace();
    if (reader.pos_ != text.size()) reader.fail("trailing text");
    return value;
  }

 private:
  explicit Reader(std::string const& text) : text_(text) {}

  [[noreturn]] void fail(char const* what) const {
    throw std::runtime_error(std::string("JSON: ") + what + " at offset " + std::to_string(pos_));
  }
  // Answers NUL at the end of the text, so callers can compare without a bounds check; a real NUL
  // byte looks the same and no rule accepts it.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++pos_;
  }
  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  // Does not look at what follows the word: in "nullx" the x is left for the caller, which rejects
  // it.
  void literal(char const* word) {
    for (char const* p = word; *p; ++p) expect(*p);
  }

  Value parseValue() {
    switch (peek()) {
      case '{': return Value{parseObject()};
      case '[': return Value{parseArray()};
      case '"': return Value{parseString()};
      case 't': literal("true"); return Value{true};
      case 'f': literal("false"); return Value{false};
      case 'n': literal("null"); return Value{Null{}};
      default: return Value{parseNumber()};
    }
  }

  Object parseObject() {
    Object object;
    expect('{');
    skipSpace();
    // The empty object is settled here so that the loop can demand a key after each comma;
    // {"a":1,} therefore fails at the brace.
    if (peek() == '}') {
      ++pos_;
      return object;
    }
    for (;;) {
      skipSpace();
      std::string key = parseString();
      skipSpace();
      expect(':');
      skipSpace();
      // The value is parsed before the key is tested, so the reported offset lies behind the
      // second value.
      if (!object.emplace(key, parseValue()).second) fail("duplicate key");
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return object;
    }
  }

  Array parseArray() {
    Array array;
    expect('[');
    skipSpace();
    // As with objects, "[1,]" fails because parseValue finds no value at the bracket.
    if (peek() == ']') {
      ++pos_;
      return array;
    }
    for (;;) {
      skipSpace();
      array.push_back(parseValue());
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect(']');
      return array;
    }
  }

  // Each digit shifts the earlier ones up by four bits: 20AC goes through 0x2, 0x20 and 0x20A to
  // 0x20AC. The cursor moves before the digit is tested, so an error is reported one past it.
  unsigned hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = peek();
      ++pos_;
      code <<= 4;
      if (c >= '0' && c <= '9') code |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') code |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= unsigned(c - 'A' + 10);
      else fail("bad \\u escape");
    }
    return code;
  }

  // Lead byte first, then six bits per byte: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  static void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }

  std::string parseString() {
    expect('"');
    std::string out;
    for (;;) {
      // The closing quote is the only way to return, so the end of the text needs its own test
      // before the direct read.
      if (pos_ >= text_.size()) fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = peek();
      ++pos_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = hex4();
          // A high surrogate must be followed at once by a second escape with the low one. For
          // D83D and DE42 the sum is 0x10000 + 0xF400 + 0x242 = 0x1F642.
          if (code >= 0xD800 && code < 0xDC00) {
            literal("\\u");
            std::uint32_t low = hex4();
            if (low < 0xDC00 || low >= 0xE000) fail("bad surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            fail("lone low surrogate");
          }
          appendUtf8(out, code);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  double parseNumber() {
    std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    // A leading zero ends the integer part, so "01" is read as 0 and the 1 is rejected as trailing
    // text.
    if (peek() == '0') {
      ++pos_;
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      fail("bad value");
    }
    if (peek() == '.') {
      ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) fail("bad fraction");
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!(peek() >= '0' && peek() <= '9')) fail("bad exponent");
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    // The text has already been checked, so stod consumes all of it; a number too large for a
    // double raises std::out_of_range.
    return std::stod(text_.substr(start, pos_ - start));
  }

  // Borrowed, not copied: the text must outlive the reader, which holds because the reader is a
  // local of parse.
  std::string const& text_;
  std::size_t pos_ = 0;
};

}  // namespace testjson
