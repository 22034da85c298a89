// JSON Lines for scripts: one object a line, made a field at a time, for
// what the sysop's options and the runs tell a script (--list --json, and
// a GIVE's or an adoption's outcome with --json). Texts are UTF-8 as JSON
// strings: a double quote, a backslash and the control characters escaped,
// every other byte as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// The fields of one JSON object, in the order they are put.
class JsonObject {
  public:
    // UTF-8 text as a JSON string.
    JsonObject& Utf8(std::string_view name, std::string_view utf8);
    // CP437 text (from the board's files).
    JsonObject& Cp437(std::string_view name, std::string_view cp437);
    // Host text that may hold bytes that are no UTF-8 (a file name): each
    // such byte becomes U+FFFD, so that the line is valid JSON.
    JsonObject& HostText(std::string_view name, std::string_view text);
    JsonObject& Number(std::string_view name, std::int64_t value);
    JsonObject& Flag(std::string_view name, bool value);
    JsonObject& Null(std::string_view name);
    // An object of UTF-8 texts.
    JsonObject& Texts(std::string_view name,
                      const std::vector<std::pair<std::string, std::string>>& texts);
    // An object made by its own fields.
    JsonObject& Object(std::string_view name, const JsonObject& object);
    // An array of objects, or of UTF-8 texts.
    JsonObject& Objects(std::string_view name, const std::vector<JsonObject>& objects);
    JsonObject& Utf8s(std::string_view name, const std::vector<std::string>& texts);

    // The object as one line of JSON, without its line end.
    std::string Text() const;

  private:
    void Name(std::string_view name);
    std::string fields_;
};

// Host text made valid UTF-8: each byte that is no UTF-8 becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

} // namespace host
