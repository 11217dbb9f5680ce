// The player's token for one server, kept in the save folder with mode 0600
// (readable by the player alone). The token is a password: nothing here or
// in the callers ever prints or logs it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct StoredToken {
  // Made from its fields in order; the name may be left out, as a file an
  // older game wrote leaves it out.
  StoredToken(std::string server_ = {}, std::int64_t playerId_ = 0, std::string token_ = {},
              std::string name_ = {})
      : server(std::move(server_)),
        playerId(playerId_),
        token(std::move(token_)),
        name(std::move(name_)) {}
  std::string server;  // the server URL it was given by
  std::int64_t playerId = 0;
  std::string token;
  // The name the server has for the player; "" when not known (a file an
  // older game wrote has three lines and no name).
  std::string name;
};

// False with `error` when the file is missing (error empty) or unusable
// (error says why; the caller registers again). A file that others could
// read is made private again, and that is said in `warning`.
bool ReadTokenFile(const std::string& path, StoredToken* out, std::string* error,
                   std::string* warning);
// Writes the file atomically, created with mode 0600 from its first byte.
bool WriteTokenFile(const std::string& path, const StoredToken& token, std::string* error);
