// Reading the server's answers. Each reader takes the body as it came and
// fills its record, or says in `error` what was wrong with it: a server of
// another version, a proxy's error page or a cut connection never reaches
// the game as half a record.
#pragma once

#include <string>

#include "online/records.h"

bool ParseRegistration(const std::string& body, Registration* out, std::string* error);
// The answer to POST /runs (only runId and status) or GET /runs/N.
bool ParseRunRecord(const std::string& body, RunRecord* out, std::string* error);
bool ParseBoard(const std::string& body, Board* out, std::string* error);
// The server's {"error": "..."} sentence, or "" when the body holds none.
std::string ErrorSentence(const std::string& body);
// The seconds a Retry-After header asks for: a whole number of seconds
// (the HTTP date form is not used by our server and reads as absent).
// -1 when absent or unreadable; capped at an hour so a bad header cannot
// silence the client for good.
int ParseRetryAfter(const std::string& value);
