// The statements of run timelines, alike on both back ends: SQLite reads
// $1, $2, ... as parameters numbered by first appearance, which these keep
// in order.
#pragma once

namespace korvane_server {

inline constexpr const char* kAddTimelineSql =
    "INSERT INTO run_timelines(run_id, timeline) VALUES ($1, $2) ON CONFLICT (run_id) DO NOTHING";
inline constexpr const char* kGetTimelineSql =
    "SELECT timeline FROM run_timelines WHERE run_id = $1";
// Accepted runs without a timeline after run $1, oldest first, at most $2.
inline constexpr const char* kRunsWithoutTimelineSql =
    "SELECT r.id FROM runs r WHERE r.status = 1 AND r.id > $1 AND NOT EXISTS "
    "(SELECT 1 FROM run_timelines t WHERE t.run_id = r.id) ORDER BY r.id LIMIT $2";

}  // namespace korvane_server
