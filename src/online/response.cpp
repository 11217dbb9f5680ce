/*
 * Turns the server's JSON answers into the plain records of records.h, using nlohmann::json with
 * exceptions off. Each parser checks its required fields first and fails with a sentence in
 * `error`; results are built in a local and moved into `*out` only on success, so a failure leaves
 * `*out` as it was. Optional fields keep their defaults when absent, null or of another type.
 * ErrorSentence and ParseRetryAfter serve the HTTP layers, reading the server's error text and the
 * Retry-After header.
 */
#include "online/response.h"

#include <nlohmann/json.hpp>

#include "online/protocol.h"

namespace {

using Json = nlohmann::json;

bool ParseObject(const std::string& body, Json* out, std::string* error) {
  *out = Json::parse(body, nullptr, false);
  if (out->is_discarded() || !out->is_object()) {
    *error = "the server's answer is no JSON object";
    return false;
  }
  return true;
}

bool ReadInt(const Json& object, const char* field, std::int64_t* out, std::string* error) {
  const auto it = object.find(field);
  // Only a JSON integer counts: 3.0 or "3" fails as if the field were missing.
  if (it == object.end() || !it->is_number_integer()) {
    *error = std::string("the server's answer has no whole number \"") + field + "\"";
    return false;
  }
  *out = it->get<std::int64_t>();
  return true;
}

bool ReadString(const Json& object, const char* field, std::string* out, std::string* error) {
  const auto it = object.find(field);
  if (it == object.end() || !it->is_string()) {
    *error = std::string("the server's answer has no text \"") + field + "\"";
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

// A field the answer may leave out or set to null.
void ReadOptionalString(const Json& object, const char* field, std::string* out) {
  const auto it = object.find(field);
  if (it != object.end() && it->is_string()) {
    *out = it->get<std::string>();
  }
}

void ReadOptionalInt(const Json& object, const char* field, std::int64_t* out) {
  const auto it = object.find(field);
  if (it != object.end() && it->is_number_integer()) {
    *out = it->get<std::int64_t>();
  }
}

bool KnownStatus(const std::string& status) {
  return status == api::kPending || status == api::kAccepted || status == api::kRejected;
}

}  // namespace

const char* RunStandingName(RunStanding standing) {
  switch (standing) {
    case RunStanding::Sending:
      return "sending";
    case RunStanding::Checking:
      return "waiting for the check";
    case RunStanding::Accepted:
      return "accepted";
    case RunStanding::Rejected:
      return "rejected";
    case RunStanding::Queued:
      return "offline, queued";
    // None, and any value outside the named cases, reads as not submitted.
    default:
      return "not submitted";
  }
}

bool ParseRegistration(const std::string& body, Registration* out, std::string* error) {
  Json j;
  Registration r;
  if (!ParseObject(body, &j, error) || !ReadInt(j, api::kPlayerId, &r.playerId, error) ||
      !ReadString(j, api::kToken, &r.token, error)) {
    return false;
  }
  // The token goes into an HTTP header: anything but a plain word would
  // break the header or smuggle another one in.
  if (r.token.empty() || r.token.size() > 256 || r.playerId <= 0) {
    *error = "the server gave out an unusable token or player id";
    return false;
  }
  for (char c : r.token) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!plain) {
      *error = "the server gave out an unusable token or player id";
      return false;
    }
  }
  *out = std::move(r);
  return true;
}

bool ParseRunRecord(const std::string& body, RunRecord* out, std::string* error) {
  Json j;
  RunRecord r;
  if (!ParseObject(body, &j, error) || !ReadInt(j, api::kRunId, &r.runId, error) ||
      !ReadString(j, api::kStatus, &r.status, error)) {
    return false;
  }
  if (!KnownStatus(r.status)) {
    *error = "the server's answer has an unknown run status \"" + r.status.substr(0, 32) + "\"";
    return false;
  }
  ReadOptionalInt(j, api::kPlayerId, &r.playerId);
  ReadOptionalString(j, api::kName, &r.name);
  ReadOptionalString(j, api::kKind, &r.kind);
  ReadOptionalString(j, api::kReason, &r.reason);
  ReadOptionalInt(j, api::kScore, &r.score);
  ReadOptionalInt(j, api::kFrames, &r.frames);
  ReadOptionalString(j, api::kEnding, &r.ending);
  ReadOptionalString(j, api::kSubmittedAt, &r.submittedAt);
  // A rejection always carries some reason to show the player.
  if (r.status == api::kRejected && r.reason.empty()) {
    r.reason = "the server gave no reason";
  }
  *out = std::move(r);
  return true;
}

bool ParseBoard(const std::string& body, Board* out, std::string* error) {
  Json j;
  Board board;
  if (!ParseObject(body, &j, error) || !ReadString(j, api::kKind, &board.kind, error) ||
      !ReadString(j, api::kPeriod, &board.period, error)) {
    return false;
  }
  const auto entries = j.find(api::kEntries);
  if (entries == j.end() || !entries->is_array()) {
    *error = std::string("the server's answer has no list \"") + api::kEntries + "\"";
    return false;
  }
  // One malformed entry fails the whole board; no partial list is returned.
  for (const Json& e : *entries) {
    if (!e.is_object()) {
      *error = "a board entry is no JSON object";
      return false;
    }
    BoardEntry entry;
    std::int64_t rank = 0;
    if (!ReadInt(e, api::kRank, &rank, error) ||
        !ReadInt(e, api::kPlayerId, &entry.playerId, error) ||
        !ReadString(e, api::kName, &entry.name, error) ||
        !ReadInt(e, api::kScore, &entry.score, error) ||
        !ReadInt(e, api::kRunId, &entry.runId, error)) {
      return false;
    }
    // The range check keeps the rank within int before the cast.
    if (rank < 1 || rank > 1000000000) {
      *error = "a board entry has a rank out of range";
      return false;
    }
    entry.rank = static_cast<int>(rank);
    ReadOptionalString(e, api::kSubmittedAt, &entry.submittedAt);
    board.entries.push_back(std::move(entry));
  }
  *out = std::move(board);
  return true;
}

std::string ErrorSentence(const std::string& body) {
  const Json j = Json::parse(body, nullptr, false);
  // Text that is not JSON, or has no text "error" field, gives an empty sentence.
  if (j.is_discarded() || !j.is_object()) {
    return "";
  }
  std::string sentence;
  ReadOptionalString(j, api::kError, &sentence);
  return sentence;
}

// Reads only the seconds form: leading blanks are skipped and digits are read up to the first
// blank or line end; anything else, an HTTP date included, gives -1, as does an empty or blank
// value. For example " 120\r\n" gives 120, "12abc" gives -1 and "99999" gives 3600.
int ParseRetryAfter(const std::string& value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) {
    ++i;
  }
  if (i == value.size()) {
    return -1;
  }
  long long seconds = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      break;
    }
    if (c < '0' || c > '9') {
      return -1;
    }
    seconds = seconds * 10 + (c - '0');
    // Clamping after each digit caps the wait at an hour and keeps a long string of digits from
    // overflowing.
    if (seconds > 3600) {
      seconds = 3600;
    }
  }
  return static_cast<int>(seconds);
}
