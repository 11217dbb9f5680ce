// The schema migrations of each back end, compiled in from
// server/migrations/{sqlite,postgres,shared}/NNNN_*.sql (see
// server/migrations/embed.cmake for how a number's files are joined).
//
// Each back end applies the ones its database lacks in order, each in its
// own transaction with its number recorded in schema_version, and refuses
// a database whose number is higher than its last. Never edit a migration
// that has shipped: add the next number.
#pragma once

#include <span>

namespace korvane_server {

struct Migration {
  int version;        // 1, 2, ... in order, no gaps
  const char* files;  // the files it was made from, for messages
  const char* sql;    // one or more statements
};

std::span<const Migration> SqliteMigrations();
std::span<const Migration> PostgresMigrations();

}  // namespace korvane_server
