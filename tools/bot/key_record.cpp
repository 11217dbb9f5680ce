/*
 * Collects the bot's keys as spans of consecutive frames holding identical keys, then prints them
 * as script lines or writes them to a file.
 */
#include "key_record.h"

#include <fstream>

namespace {

bool SameKeys(const BotKeys& a, const BotKeys& b) {
  return a.up == b.up && a.down == b.down && a.left == b.left && a.right == b.right &&
         a.shot == b.shot && a.sword == b.sword;
}

bool AnyKey(const BotKeys& k) {
  return k.up || k.down || k.left || k.right || k.shot || k.sword;
}

}  // namespace

void AppendKeys(KeyRecord* record, long long frame, const BotKeys& keys) {
  if (!record->spans.empty()) {
    KeySpan& last = record->spans.back();
    // The last span grows only when this frame follows it directly and holds the same keys. For
    // example, shot on frames 1 to 4 and again on frame 5 gives one span 1-5; a gap or any changed
    // key starts a new span.
    if (last.to + 1 == frame && SameKeys(last.keys, keys)) {
      last.to = frame;
      return;
    }
  }
  record->spans.push_back({frame, frame, keys});
}

std::string KeyRecordScript(const KeyRecord& record) {
  std::string text;
  for (const KeySpan& span : record.spans) {
    // Spans with no key held are dropped, so frames the script does not name hold nothing.
    if (!AnyKey(span.keys)) {
      continue;
    }
    text += std::to_string(span.from);
    if (span.to != span.from) {
      text += '-';
      text += std::to_string(span.to);
    }
    const std::pair<bool, const char*> names[] = {
        {span.keys.up, "up"},       {span.keys.down, "down"}, {span.keys.left, "left"},
        {span.keys.right, "right"}, {span.keys.shot, "shot"}, {span.keys.sword, "sword"}};
    for (const auto& [held, name] : names) {
      if (held) {
        text += ' ';
        text.append(name);
      }
    }
    text += '\n';
  }
  return text;
}

bool WriteKeyRecord(const KeyRecord& record, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << KeyRecordScript(record);
  // The result is whether the stream is still good after the flush, so a file that failed to open
  // also reports false.
  return static_cast<bool>(out.flush());
}
