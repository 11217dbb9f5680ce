// The score server's HTTP transport: Boost.Beast on one Asio event loop.
// It only carries bytes between sockets and HandleRequest (routes.h); the
// handlers run on a small pool of their own threads, so a handler waiting
// on the database never holds up accepting or reading other connections.
//
// What a connection may cost is bounded here: every phase of a request has
// a deadline, headers and bodies a size, and connections a count in all and
// per address. The table below is the one place these limits live: the
// server's --help prints its defaults, docs/server.md (Connections) says
// what each one does.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "routes.h"

namespace korvane_server {

struct HttpLimits {
  // A new or kept-alive connection may stay silent this long before it is
  // closed without an answer.
  std::chrono::milliseconds idle{5000};
  // From a request's first byte, its whole header must arrive within this,
  // else 408 and close.
  std::chrono::milliseconds header{10000};
  // From the end of the header, the whole body (at most bodyBytes) must
  // arrive within this, else 408 and close.
  std::chrono::milliseconds body{30000};
  // Writing one answer (a web file of a few MB to a slow phone included).
  std::chrono::milliseconds write{60000};
  // After an answer that closes the connection (400, 408, 413, ...), what
  // the client still sends is read and dropped this long, so it sees the
  // answer rather than a reset.
  std::chrono::milliseconds linger{2000};
  std::size_t headerBytes = 8 * 1024;  // request line and fields; more: 431
  std::size_t targetBytes = 4 * 1024;  // the request line's path and query; more: 414
  std::size_t bodyBytes = 0;           // 0: api::kMaxReplayBytes; more: 413
  int connections = 10000;             // in all; a newcomer past it gets 503
  int addressConnections = 64;         // per client address (see EvictFor in the .cpp)
  int handlerThreads = 32;
};

// An address block "10.0.0.0/8", "2001:db8::/32", or one address.
struct Cidr {
  std::vector<unsigned char> bytes;  // 4 or 16
  int prefix = 0;
};

// False with the reason when `text` is no CIDR block.
bool ParseCidr(const std::string& text, Cidr* cidr, std::string* reason);

// The client's address for a request from `peer`: `peer` itself, unless
// `peer` is a trusted proxy; then the right-most address of the
// X-Forwarded-For list (`forwardedFor`, every field joined by commas) that
// is not itself trusted. An entry that is not an address stops the walk at
// the hop that wrote it.
std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<Cidr>& trusted);

// "127.0.0.1:8080", "[::1]:8080" as a URL writes them.
std::string HostPort(const std::string& address, int port);

struct HttpSettings {
  std::string bind = "127.0.0.1";
  int port = 8080;  // 0 picks a free one
  HttpLimits limits;
  std::vector<Cidr> trustedProxies;
};

struct HttpServer;

// Binds and listens, or returns null with a one-line reason (the port in
// use by another server among them). Raises the open-file limit to its
// hard limit and lowers `connections` to what that limit allows.
std::unique_ptr<HttpServer, void (*)(HttpServer*)> ListenHttp(const HttpSettings& settings,
                                                              ServerContext* context,
                                                              std::string* error);
int HttpPort(const HttpServer& server);
// How many connections the server takes at most, after the open-file limit.
int HttpConnectionCap(const HttpServer& server);
std::uint64_t OpenFileLimit(const HttpServer& server);

// Serves until StopHttp; in-flight handlers finish before it returns.
void RunHttp(HttpServer* server);
// Any thread may call it, once the server runs or before.
void StopHttp(HttpServer* server);

// The --help lines of the options the transport takes, with their defaults.
std::string HttpOptionsHelp();

}  // namespace korvane_server
