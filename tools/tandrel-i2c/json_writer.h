// A small JSON writer for the tool's --json output: objects and arrays of numbers and texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace i2c_tool {

class JsonWriter {
public:
    JsonWriter& BeginObject(const char* key = nullptr) { return Open(key, '{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray(const char* key = nullptr) { return Open(key, '['); }
    JsonWriter& EndArray() { return Close(']'); }
    JsonWriter& Number(const char* key, std::uint64_t value);
    JsonWriter& Text(const char* key, const std::string& value);
    JsonWriter& Bool(const char* key, bool value);
    JsonWriter& Null(const char* key);
    JsonWriter& Bytes(const char* key, std::span<const std::uint8_t> bytes);
    // The document with a line end.
    std::string Finish() const { return text_ + "\n"; }

private:
    JsonWriter& Open(const char* key, char bracket);
    JsonWriter& Close(char bracket);
    void Key(const char* key);
    void Quote(const std::string& value);

    std::string text_;
    std::vector<bool> first_{true};  // per open level: nothing written in it yet
};

}  // namespace i2c_tool
