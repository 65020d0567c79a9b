// Reading a checkout program's replies: a small strict JSON reader for start's one object (its
// members' values kept only at the top level), and state's word.
#include "orders/checkout_reply.h"

#include <cstdint>
#include <map>
#include <optional>

namespace tallypay {
namespace {

// A nested value deeper than this is no reply of a checkout program.
constexpr int kDepthLimit = 16;

struct JsonValue {
  enum class Kind { string, number, boolean, null, object, array };
  Kind kind = Kind::null;
  std::string text;  // a string's bytes, a number as written
  bool truth = false;
};

// RFC 8259 JSON, read from the front of a text. Only what the reply needs is kept: the top level
// object's members, by name.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The object at the front and its members; its end is where the reader stands after it.
  Result<std::map<std::string, JsonValue>> TopObject() {
    SkipBlanks();
    if (!Take('{')) return Failure{"printed no JSON object"};
    std::map<std::string, JsonValue> members;
    SkipBlanks();
    if (Take('}')) return members;
    for (;;) {
      SkipBlanks();
      std::optional<std::string> name = String();
      if (!name) return Broken();
      SkipBlanks();
      if (!Take(':')) return Broken();
      std::optional<JsonValue> value = Value(1);
      if (!value) return Broken();
      if (!members.emplace(std::move(*name), std::move(*value)).second) {
        return Failure{"printed a JSON object that names a member twice"};
      }
      SkipBlanks();
      if (Take('}')) return members;
      if (!Take(',')) return Broken();
    }
  }

  [[nodiscard]] std::string_view Rest() const { return text_.substr(at_); }

 private:
  static Failure<std::string> Broken() { return Failure{"printed broken JSON"}; }

  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<JsonValue> Value(int depth) {
    if (depth > kDepthLimit) return std::nullopt;
    SkipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    JsonValue value;
    const char c = text_[at_];
    if (c == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      value.kind = JsonValue::Kind::string;
      value.text = std::move(*text);
    } else if (c == '{' || c == '[') {
      if (!Nested(depth)) return std::nullopt;
      value.kind = c == '{' ? JsonValue::Kind::object : JsonValue::Kind::array;
    } else if (TakeWord("true") || TakeWord("false")) {
      value.kind = JsonValue::Kind::boolean;
      value.truth = c == 't';
    } else if (TakeWord("null")) {
      value.kind = JsonValue::Kind::null;
    } else {
      std::optional<std::string> number = Number();
      if (!number) return std::nullopt;
      value.kind = JsonValue::Kind::number;
      value.text = std::move(*number);
    }
    return value;
  }

  // An object or array below the top level: read for its form, its content passed over.
  bool Nested(int depth) {
    const char close = text_[at_] == '{' ? '}' : ']';
    ++at_;
    SkipBlanks();
    if (Take(close)) return true;
    for (;;) {
      if (close == '}') {
        SkipBlanks();
        if (!String()) return false;
        SkipBlanks();
        if (!Take(':')) return false;
      }
      if (!Value(depth + 1)) return false;
      SkipBlanks();
      if (Take(close)) return true;
      if (!Take(',')) return false;
    }
  }

  std::optional<std::string> Number() {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    (void)Take('-');
    if (Take('0')) {
      // no digits after a leading zero
    } else if (!digits()) {
      return std::nullopt;
    }
    if (Take('.') && !digits()) return std::nullopt;
    if (Take('e') || Take('E')) {
      if (!Take('+')) (void)Take('-');
      if (!digits()) return std::nullopt;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::optional<unsigned> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A string's bytes with its escapes undone; a raw control byte or a lone surrogate is broken.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) return std::nullopt;
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<unsigned> code = Hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xDC00 && *code <= 0xDFFF) return std::nullopt;
          if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!TakeWord("\\u")) return std::nullopt;
            const std::optional<unsigned> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, *code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool Printable(std::string_view text) {
  for (const char c : text) {
    if (c < '!' || c > '~') return false;
  }
  return true;
}

// The reply's end: a line end, or nothing at all.
bool OnlyLineEnd(std::string_view rest) {
  return rest.empty() || rest == "\n" || rest == "\r\n";
}

}  // namespace

Result<CheckoutStart> ReadStartReply(std::string_view output) {
  JsonReader reader(output);
  Result<std::map<std::string, JsonValue>> object = reader.TopObject();
  if (!object) return object.AsFailure();
  if (!OnlyLineEnd(reader.Rest())) return Failure{"printed more than one JSON line"};
  const std::map<std::string, JsonValue>& members = *object;
  auto member = [&](const char* name) -> const JsonValue* {
    const auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
  };

  const JsonValue* protocol = member("protocol");
  if (protocol == nullptr) return Failure{"names no protocol"};
  if (protocol->kind != JsonValue::Kind::number ||
      protocol->text != std::to_string(kCheckoutProtocol)) {
    return Failure{"speaks another protocol than 1"};
  }

  CheckoutStart start;
  const JsonValue* url = member("url");
  if (url == nullptr || url->kind != JsonValue::Kind::string) return Failure{"gives no url"};
  const bool web = url->text.starts_with("https://") || url->text.starts_with("http://");
  const std::size_t schemeEnd = url->text.find("://") + 3;
  if (!web || url->text.size() == schemeEnd || url->text.size() > kCheckoutLinkLimit ||
      !Printable(url->text)) {
    return Failure{
        "gives a url that is no https:// or http:// link of at most 512 printable "
        "bytes"};
  }
  start.url = url->text;

  const JsonValue* ref = member("ref");
  if (ref == nullptr || ref->kind != JsonValue::Kind::string) return Failure{"gives no ref"};
  if (ref->text.empty() || ref->text.size() > kCheckoutReferenceLimit || !Printable(ref->text)) {
    return Failure{"gives a ref that is not 1 to 64 printable bytes without blanks"};
  }
  start.reference = ref->text;

  if (const JsonValue* expires = member("expires")) {
    if (expires->kind != JsonValue::Kind::string || expires->text.empty() ||
        expires->text.size() > 64 || !Printable(expires->text)) {
      return Failure{"gives an expires that is no time"};
    }
    start.expires = expires->text;
  }
  if (const JsonValue* wait = member("wait")) {
    if (wait->kind != JsonValue::Kind::boolean)
      return Failure{"gives a wait that is not true or false"};
    start.waits = wait->truth;
  }
  return start;
}

Result<PaymentState> ReadStateReply(std::string_view output) {
  std::string_view word = output;
  if (word.ends_with("\r\n")) {
    word.remove_suffix(2);
  } else if (word.ends_with('\n')) {
    word.remove_suffix(1);
  }
  for (const PaymentState state :
       {PaymentState::paid, PaymentState::open, PaymentState::expired, PaymentState::canceled}) {
    if (word == PaymentStateName(state)) return state;
  }
  if (output.empty()) return Failure{"printed no state"};
  return Failure{"printed no state of paid, open, expired and canceled"};
}

std::string_view PaymentStateName(PaymentState state) {
  switch (state) {
    case PaymentState::paid:
      return "paid";
    case PaymentState::open:
      return "open";
    case PaymentState::expired:
      return "expired";
    case PaymentState::canceled:
      return "canceled";
  }
  return "";
}

}  // namespace tallypay
