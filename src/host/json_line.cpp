// JSON Lines for scripts: one object a line, made a field at a time.
#include "host/json_line.h"

#include "dos/cp437.h"

namespace host {
namespace {

// Works byte by byte and does not check the encoding, so text that may hold bad bytes has to go
// through ValidUtf8 first.
void AppendString(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; the cast keeps it out of the escapes.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

// Each field starts here and its value must follow at once, since the comma is decided only by
// whether fields_ is empty. A repeated name is not noticed and is put twice.
void JsonObject::Name(std::string_view name) {
    if (!fields_.empty()) {
        fields_ += ',';
    }
    AppendString(fields_, name);
    fields_ += ':';
}

JsonObject& JsonObject::Utf8(std::string_view name, std::string_view utf8) {
    Name(name);
    AppendString(fields_, utf8);
    return *this;
}

JsonObject& JsonObject::Cp437(std::string_view name, std::string_view cp437) {
    return Utf8(name, dos::Cp437ToUtf8(cp437));
}

JsonObject& JsonObject::HostText(std::string_view name, std::string_view text) {
    return Utf8(name, ValidUtf8(text));
}

JsonObject& JsonObject::Number(std::string_view name, std::int64_t value) {
    Name(name);
    fields_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Flag(std::string_view name, bool value) {
    Name(name);
    fields_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(std::string_view name) {
    Name(name);
    fields_ += "null";
    return *this;
}

JsonObject& JsonObject::Texts(std::string_view name,
                              const std::vector<std::pair<std::string, std::string>>& texts) {
    // The pairs keep their order in the vector; with no pairs the field's value is {}.
    JsonObject inner;
    for (const auto& [key, value] : texts) {
        inner.Utf8(key, value);
    }
    return Object(name, inner);
}

JsonObject& JsonObject::Object(std::string_view name, const JsonObject& object) {
    Name(name);
    // The object's text is copied as it stands now; fields put into it later do not show here.
    fields_ += object.Text();
    return *this;
}

JsonObject& JsonObject::Objects(std::string_view name, const std::vector<JsonObject>& objects) {
    Name(name);
    fields_ += '[';
    for (std::size_t i = 0; i < objects.size(); ++i) {
        fields_ += i == 0 ? "" : ",";
        fields_ += objects[i].Text();
    }
    fields_ += ']';
    return *this;
}

JsonObject& JsonObject::Utf8s(std::string_view name, const std::vector<std::string>& texts) {
    Name(name);
    fields_ += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        fields_ += i == 0 ? "" : ",";
        AppendString(fields_, texts[i]);
    }
    fields_ += ']';
    return *this;
}

std::string JsonObject::Text() const {
    // The braces are added only here, so fields_ stays open and more fields may follow a call.
    return "{" + fields_ + "}";
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        std::size_t used = dos::DecodeUtf8(text, position, codePoint);
        // A step of zero bytes would leave position where it is and the loop would never end, so
        // the whole rest counts as used.
        if (used == 0) {
            used = text.size() - position;
        }
        dos::AppendUtf8(out, codePoint);
        position += used;
    }
    return out;
}

} // namespace host
