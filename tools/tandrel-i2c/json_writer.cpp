/*
 * Builds JSON by appending to one string, with a stack of flags, one per open level, to place the
 * commas. Values and opening brackets go through Key first, which writes the comma and the key.
 * Callers pair each Begin with its End, and pass a key inside an object but null inside an array.
 */
#include "json_writer.h"

#include <cstdio>

namespace i2c_tool {

void JsonWriter::Key(const char* key) {
    if (!first_.back()) text_ += ',';
    first_.back() = false;
    if (key) {
        Quote(key);
        text_ += ':';
    }
}

JsonWriter& JsonWriter::Open(const char* key, char bracket) {
    // The comma and key belong to the enclosing level, so they are written before the new level is
    // pushed.
    Key(key);
    text_ += bracket;
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
    first_.pop_back();
    text_ += bracket;
    return *this;
}

JsonWriter& JsonWriter::Number(const char* key, std::uint64_t value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(const char* key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null(const char* key) {
    Key(key);
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Text(const char* key, const std::string& value) {
    Key(key);
    Quote(value);
    return *this;
}

void JsonWriter::Quote(const std::string& value) {
    text_ += '"';
    // Unsigned, so that bytes from 0x80 up do not compare as below 0x20; they are copied
    // unchanged.
    for (const unsigned char c : value) {
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            text_ += escape;
        } else {
            text_ += static_cast<char>(c);
        }
    }
    text_ += '"';
}

JsonWriter& JsonWriter::Bytes(const char* key, std::span<const std::uint8_t> bytes) {
    BeginArray(key);
    for (const std::uint8_t byte : bytes) Number(nullptr, byte);
    return EndArray();
}

}  // namespace i2c_tool
