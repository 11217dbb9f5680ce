/*
 * Names run statuses, finds the Monday that begins a board's week, and picks the storage back end
 * from the --db and --read-db texts, refusing bad combinations before anything is opened.
 */
#include "storage.h"

namespace korvane_server {

const char* RunStatusName(RunStatus status) {
  switch (status) {
    case RunStatus::Pending:
      return "pending";
    case RunStatus::Accepted:
      return "accepted";
    case RunStatus::Rejected:
      return "rejected";
  }
  // A value outside the three enumerators falls back to "pending".
  return "pending";
}

std::int64_t WeekStartMs(std::int64_t ms) {
  constexpr std::int64_t kDay = 86400000;
  // 1970-01-01 was a Thursday: Monday 1969-12-29 is day -3.
  std::int64_t day = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
  std::int64_t sinceMonday = (day + 3) % 7;
  if (sinceMonday < 0) {
    sinceMonday += 7;
  }
  // ms 0 is day 0 and (0 + 3) % 7 = 3, so its week starts at day -3; ms -1 is day -1, two days
  // after that Monday, and lands on day -3 too.
  return (day - sinceMonday) * kDay;
}

namespace {

bool IsPostgresUrl(const std::string& url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

}  // namespace

std::unique_ptr<Storage> OpenStorage(const std::string& url, std::string* error) {
  return OpenStorage(url, std::string(), error);
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::string& readUrl,
                                     std::string* error) {
  // The replica checks come first, so a bad --read-db is reported even with a valid --db.
  if (!readUrl.empty() && !IsPostgresUrl(url)) {
    *error =
        "--read-db reads from a PostgreSQL streaming replica, and --db is not PostgreSQL "
        "(one SQLite file has no replicas: leave --read-db out)";
    return nullptr;
  }
  if (!readUrl.empty() && !IsPostgresUrl(readUrl)) {
    *error =
        "--read-db takes postgresql://... (a streaming replica of --db) and was given "
        "something else";
    return nullptr;
  }
  if (url.rfind("sqlite:", 0) == 0) {
    // Seven is the length of "sqlite:", so "sqlite:runs.db" opens "runs.db".
    const std::string path = url.substr(7);
    if (path.empty()) {
      *error = "--db sqlite:PATH needs a file name after \"sqlite:\"";
      return nullptr;
    }
    return OpenSqliteStorage(path, error);
  }
  if (IsPostgresUrl(url)) {
#ifdef KORVANE_SERVER_POSTGRES
    return OpenPostgresStorage(url, readUrl, error);
#else
    *error = "this korvane-server was built without PostgreSQL (libpqxx); use --db sqlite:PATH";
    return nullptr;
#endif
  }
  // The text itself is not repeated: a mistyped URL may hold a password.
  *error = "--db takes sqlite:PATH or postgresql://... and was given neither";
  return nullptr;
}

}  // namespace korvane_server
