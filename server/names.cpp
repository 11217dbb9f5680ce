#include "names.h"

#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>

#include "online/protocol.h"

namespace korvane_server {
namespace {

std::string CodePoint(utf8proc_int32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Shown as themselves, they could not be told from nothing, or they
// would change how the text around them reads (U+202E turns the rest of a
// line round).
bool Refused(utf8proc_category_t category) {
  switch (category) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

bool Visible(utf8proc_int32_t c, utf8proc_category_t category) {
  switch (category) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return false;
    default:
      // Hangul fillers and the like are letters that draw nothing.
      return !utf8proc_get_property(c)->ignorable;
  }
}

}  // namespace

bool NormaliseName(const std::string& sent, std::string* stored, std::string* refusal) {
  const std::string rule = "a name is 1 to " + std::to_string(api::kMaxNameCodePoints) +
                           " characters with at least one visible";
  utf8proc_uint8_t* nfc = nullptr;
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(sent.data()),
                   static_cast<utf8proc_ssize_t>(sent.size()), &nfc,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (size < 0) {
    *refusal = "a name must be UTF-8 text";
    return false;
  }
  const std::string text(reinterpret_cast<const char*>(nfc), static_cast<std::size_t>(size));
  std::free(nfc);
  int count = 0;
  bool visible = false;
  utf8proc_ssize_t at = 0;
  while (at < size) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at, size - at, &c);
    if (length <= 0) {
      *refusal = "a name must be UTF-8 text";
      return false;
    }
    const utf8proc_category_t category = utf8proc_category(c);
    if (Refused(category)) {
      *refusal = rule + "; " + CodePoint(c) + " (" + utf8proc_category_string(c) +
                 ") is a control, format, separator or unassigned character";
      return false;
    }
    visible = visible || Visible(c, category);
    at += length;
    ++count;
  }
  if (count == 0 || count > api::kMaxNameCodePoints || !visible) {
    *refusal = rule;
    return false;
  }
  *stored = text;
  return true;
}

}  // namespace korvane_server
