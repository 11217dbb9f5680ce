// A tiny JSON writer for the tools' dumps (korvane-sim, korvane-bot, korvane-check): one object
// per line, keys in the order written. Enough for numbers, strings, booleans, arrays and nested
// objects. WriteJsonLine puts one finished object on its own line.
#pragma once

#include <cstdio>
#include <string>

class JsonWriter {
 public:
  void BeginObject() {
    Separator();
    out_ += '{';
    first_ = true;
  }
  void EndObject() {
    out_ += '}';
    first_ = false;
  }
  void BeginArray() {
    Separator();
    out_ += '[';
    first_ = true;
  }
  void EndArray() {
    out_ += ']';
    first_ = false;
  }
  void Key(const char* key) {
    Separator();
    String(key);
    out_ += ':';
    first_ = true;
  }
  void Int(long long value) {
    Separator();
    out_ += std::to_string(value);
  }
  void Double(double value) {
    Separator();
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    out_ += text;
  }
  void Bool(bool value) {
    Separator();
    out_ += value ? "true" : "false";
  }
  void Str(const std::string& value) {
    Separator();
    String(value.c_str());
  }

  // key: value shorthands
  void Field(const char* key, long long value) {
    Key(key);
    Int(value);
  }
  void FieldDouble(const char* key, double value) {
    Key(key);
    Double(value);
  }
  // A figure as people read it, to `decimals` places ("1.6", not
  // "1.6000000000000001").
  void FieldFixed(const char* key, double value, int decimals) {
    Key(key);
    Separator();
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out_ += text;
  }
  void FieldBool(const char* key, bool value) {
    Key(key);
    Bool(value);
  }
  void FieldStr(const char* key, const std::string& value) {
    Key(key);
    Str(value);
  }
  template <typename T, int N>
  void FieldInts(const char* key, const T (&values)[N]) {
    FieldInts(key, values, N);
  }
  template <typename T>
  void FieldInts(const char* key, const T* values, int count) {
    Key(key);
    BeginArray();
    for (int i = 0; i < count; ++i) {
      Int(static_cast<long long>(values[i]));
    }
    EndArray();
  }

  const std::string& Text() const { return out_; }
  void Clear() {
    out_.clear();
    first_ = true;
  }

 private:
  void Separator() {
    if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }
  void String(const char* text) {
    out_ += '"';
    for (const char* p = text; *p != '\0'; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out_ += escaped;
      } else {
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }

  std::string out_;
  bool first_ = true;
};

// Writes the object as one line and flushes it, so a reader following the
// output (a script, a pipe) sees every line as it is made. False when the
// stream took an error, now or before.
inline bool WriteJsonLine(std::FILE* out, const JsonWriter& json) {
  std::fputs(json.Text().c_str(), out);
  std::fputc('\n', out);
  return std::fflush(out) == 0 && std::ferror(out) == 0;
}
