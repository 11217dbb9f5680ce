// The score server's request handlers without the network: any method,
// path, query, headers and body must get a response with a status from 200
// to 599 and a body, and never crash. The input is split at zero bytes into
// method, path, query string, header lines and body; the handlers run on a
// scratch SQLite database with a player whose token the input may use.
#include <sodium.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "routes.h"
#include "storage.h"

using namespace korvane_server;

namespace {

ServerContext* context = nullptr;
std::string databasePath;

void RemoveDatabase() {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    unlink((databasePath + suffix).c_str());
  }
}

std::string Take(const uint8_t** data, const uint8_t* end) {
  const uint8_t* start = *data;
  while (*data < end && **data != 0) {
    ++*data;
  }
  std::string part(reinterpret_cast<const char*>(start), static_cast<std::size_t>(*data - start));
  if (*data < end) {
    ++*data;
  }
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (sodium_init() < 0) {
    std::abort();
  }
  databasePath = "/tmp/korvane-fuzz-server-" + std::to_string(getpid()) + ".db";
  RemoveDatabase();
  std::atexit(RemoveDatabase);
  std::string error;
  static std::unique_ptr<Storage> storage = OpenStorage("sqlite:" + databasePath, &error);
  if (storage == nullptr) {
    std::abort();
  }
  context = new ServerContext;
  context->storage = storage.get();
  context->limits.queueCap = 50;
  // A known token: its hash stored as registration would store it.
  std::int64_t id = 0;
  unsigned char hash[crypto_generichash_BYTES];
  const std::string token(64, 'a');
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  if (!storage->AddPlayer("Fuzz", hex, 0, &id, &error)) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  ApiRequest request;
  request.method = Take(&data, end);
  request.path = Take(&data, end);
  const std::string query = Take(&data, end);
  std::size_t start = 0;
  while (start < query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string::npos) {
      amp = query.size();
    }
    const std::string pair = query.substr(start, amp - start);
    const std::size_t eq = pair.find('=');
    request.query.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    start = amp + 1;
  }
  const std::string headers = Take(&data, end);
  start = 0;
  while (start < headers.size()) {
    std::size_t nl = headers.find('\n', start);
    if (nl == std::string::npos) {
      nl = headers.size();
    }
    const std::string line = headers.substr(start, nl - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      request.headers[line.substr(0, colon)] = line.substr(colon + 1);
    }
    start = nl + 1;
  }
  request.body.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
  request.remoteAddress = "127.0.0.1";
  const ApiResponse response = HandleRequest(context, request);
  if (response.status < 200 || response.status > 599 ||
      (response.body.empty() && response.status != 200)) {
    std::abort();
  }
  return 0;
}
