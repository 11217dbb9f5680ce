/*
 * An HTTP/1.1 front end for the score server, built on Boost.Asio and Beast: ListenHttp binds and
 * sizes everything, RunHttp runs the single I/O thread until the server stops, and StopHttp may be
 * called from any thread to wind it down. Each Session is one connection that moves through phases
 * (idle, header, body, handling, writing, closing), each with its own deadline. A parsed request
 * leaves the I/O thread for the handler pool, where HandleRequest and compression run, and its
 * answer is posted back to the I/O thread. HttpServer's byAddress map and counters are shared by
 * every session and touched only on the I/O thread; they enforce a cap on connections overall and
 * per client address.
 */
#include "http_server.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <list>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <utility>

#include "online/protocol.h"

namespace korvane_server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

namespace {

// The backlog asked of listen(); the kernel cuts it to net.core.somaxconn.
constexpr int kBacklog = 4096;
// Descriptors kept back from connections: the database, the verification
// children's pipes, web files being read, the log.
constexpr std::uint64_t kReservedFiles = 256;
// The route label in /metrics of the answers the transport gives itself.
constexpr const char* kHttpRoute = "http";

// What a log line may show of a request's path: printable ASCII only.
std::string Printable(const std::string& text) {
  // Log lines are capped at 200 characters, and each byte outside printable ASCII becomes '?', so
  // "a\nb" logs as "a?b" and a request cannot add lines of its own to the log.
  std::string out;
  for (char c : text.substr(0, 200)) {
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}

// An address as one client is known by: IPv4 peers of an IPv6 socket
// ("::ffff:1.2.3.4") count as the IPv4 address they are.
net::ip::address Plain(const net::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
  }
  return a;
}

// 4 bytes for IPv4 and 16 for IPv6, in network order; Within compares these with a Cidr's bytes.
std::vector<unsigned char> BytesOf(const net::ip::address& a) {
  if (a.is_v4()) {
    const auto b = a.to_v4().to_bytes();
    return {b.begin(), b.end()};
  }
  const auto b = a.to_v6().to_bytes();
  return {b.begin(), b.end()};
}

bool Within(const std::vector<unsigned char>& bytes, const Cidr& cidr) {
  if (bytes.size() != cidr.bytes.size()) {
    return false;
  }
  int bits = cidr.prefix;
  for (std::size_t i = 0; i < bytes.size() && bits > 0; ++i, bits -= 8) {
    const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
    if ((bytes[i] & mask) != (cidr.bytes[i] & mask)) {
      return false;
    }
  }
  return true;
}

// An empty list trusts no address.
bool Trusted(const net::ip::address& a, const std::vector<Cidr>& trusted) {
  const std::vector<unsigned char> bytes = BytesOf(a);
  return std::any_of(trusted.begin(), trusted.end(),
                     [&](const Cidr& c) { return Within(bytes, c); });
}

std::optional<net::ip::address> AddressOf(std::string text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.erase(text.begin());
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  ErrorCode ec;
  const net::ip::address a = net::ip::make_address(text, ec);
  if (ec) {
    return std::nullopt;
  }
  return Plain(a);
}

// -1 marks a character that is no hex digit; Decoded then keeps the '%' literally.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// %XX decoded; in a query, '+' is a space too.
std::string Decoded(const std::string& text, bool query) {
  // "a%2Fb" becomes "a/b", while "%zz" and a '%' too near the end are kept as they stand. The
  // route path is decoded as well, so handlers see "%2F" as '/'.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (query && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits on '&' and then at the first '='. Empty pieces are skipped, a key with no '=' gets an
// empty value, and repeated keys are all kept. "a=1&&b&a=2" gives (a,1), (b,""), (a,2). The loop
// runs while start <= size so that the last piece is read; for empty text it reads one empty piece
// and stops.
void ParseQuery(const std::string& text, std::multimap<std::string, std::string>* query) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string pair = text.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        query->emplace(Decoded(pair, true), "");
      } else {
        query->emplace(Decoded(pair.substr(0, eq), true), Decoded(pair.substr(eq + 1), true));
      }
    }
    start = end + 1;
  }
}

// Verification children are spawned while connections are open; Asio opens
// its sockets without close-on-exec, so each is marked here.
void KeepFromChildren(int fd) {
  // When F_GETFD fails, the descriptor is left as it is.
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) {
    fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// Text and JSON go out gzip-compressed to a client that takes it, as the
// HTTP library before this one did; what is already compressed (the web
// build's .gz twins) or too short to gain is sent as it is.
constexpr std::size_t kCompressFrom = 512;

// Only the first "gzip" is looked at, along with the 8 characters after it with their spaces
// removed. "gzip, deflate" and "gzip; q=0.8" take gzip; "gzip;q=0" does not.
bool TakesGzip(const std::string& acceptEncoding) {
  const std::size_t at = acceptEncoding.find("gzip");
  if (at == std::string::npos) {
    return false;
  }
  std::string rest = acceptEncoding.substr(at + 4, 8);
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  return rest.rfind(";q=0", 0) != 0 || rest.rfind(";q=0.", 0) == 0;
}

// A body of fewer than 512 bytes, one that already names a Content-Encoding, or any other type is
// sent as it stands.
bool Compressible(const ApiResponse& r) {
  const std::string& type = r.contentType;
  if (r.body.size() < kCompressFrom) {
    return false;
  }
  for (const auto& [name, value] : r.headers) {
    if (beast::iequals(name, "Content-Encoding")) {
      return false;
    }
  }
  return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0 ||
         type.rfind("application/javascript", 0) == 0;
}

// Gzips the body in place; leaves it as it was when zlib fails.
void Gzip(ApiResponse* r) {
  z_stream z{};
  // Window bits 15 + 16 ask zlib for a gzip wrapper, not a raw zlib stream; 6 is the level and 8
  // the memory level.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return;
  }
  // deflateBound plus a margin is enough room for one Z_FINISH call to write the whole stream, so
  // a single deflate call below suffices.
  std::string out(deflateBound(&z, r->body.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(r->body.data());
  z.avail_in = static_cast<uInt>(r->body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // When the stream is not finished, the original body and headers stay untouched.
  if (done != Z_STREAM_END) {
    return;
  }
  r->body = std::move(out);
  r->headers.emplace_back("Content-Encoding", "gzip");
}

std::string ErrorBody(const std::string& message) {
  // A JSON object whose only member is the protocol's error key.
  return nlohmann::json{{api::kError, message}}.dump();
}

std::string Seconds(std::chrono::milliseconds d) {
  char text[32];
  // %g drops needless zeros: 1500 ms prints "1.5 s" and 30000 ms prints "30 s".
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(d.count()) / 1000.0);
  return text;
}

}  // namespace

bool ParseCidr(const std::string& text, Cidr* cidr, std::string* reason) {
  const std::size_t slash = text.find('/');
  const std::optional<net::ip::address> a = AddressOf(text.substr(0, slash));
  if (!a || text.substr(0, slash).find_first_of(" \t") != std::string::npos) {
    *reason = "\"" + text + "\" is no IPv4 or IPv6 address or block (like 10.0.0.0/8 or ::1)";
    return false;
  }
  cidr->bytes = BytesOf(*a);
  const int most = static_cast<int>(cidr->bytes.size()) * 8;
  cidr->prefix = most;
  if (slash != std::string::npos) {
    const std::string bits = text.substr(slash + 1);
    // The length is 1 to 3 digits and at most `most`, so stoi cannot overflow and no sign or blank
    // gets in.
    if (bits.empty() || bits.size() > 3 ||
        !std::all_of(bits.begin(), bits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(bits) > most) {
      *reason = "\"" + text + "\" has no prefix length from 0 to " + std::to_string(most);
      return false;
    }
    cidr->prefix = std::stoi(bits);
  }
  return true;
}

std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<Cidr>& trusted) {
  const std::optional<net::ip::address> peerAddress = AddressOf(peer);
  if (!peerAddress || !Trusted(*peerAddress, trusted)) {
    return peer;
  }
  std::string current = peer;
  std::size_t end = forwardedFor.size();
  while (end > 0) {
    // Searching back from end-1 finds the comma before the current entry. When there is none, the
    // entry reaches the start of the text.
    const std::size_t comma = forwardedFor.rfind(',', end - 1);
    const std::size_t start = comma == std::string::npos ? 0 : comma + 1;
    const std::optional<net::ip::address> hop = AddressOf(forwardedFor.substr(start, end - start));
    if (!hop) {
      return current;
    }
    current = hop->to_string();
    if (!Trusted(*hop, trusted)) {
      return current;
    }
    if (comma == std::string::npos) {
      break;
    }
    end = comma;
  }
  return current;
}

std::string HostPort(const std::string& address, int port) {
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string HttpOptionsHelp() {
  // The defaults shown are read from a default HttpLimits, so the help text follows them. The text
  // is cut off at 1024 bytes.
  const HttpLimits d;
  char text[1024];
  std::snprintf(text, sizeof text,
                "  --http-threads N   threads running request handlers (default %d)\n"
                "  --connections N    connections open at most (default %d, fewer if the\n"
                "                     open-file limit allows fewer)\n"
                "  --address-connections N\n"
                "                     connections open at most per client address\n"
                "                     (default %d)\n"
                "  --trust-proxy CIDR take the client's address from X-Forwarded-For on\n"
                "                     connections from CIDR, a proxy of yours (repeatable;\n"
                "                     IPv4 or IPv6, like 10.0.0.0/8 or ::1)\n",
                d.handlerThreads, d.connections, d.addressConnections);
  return text;
}

struct Session;

// The state of one listener. It is created by ListenHttp, run by RunHttp and stopped through
// StopHttp.
struct HttpServer {
  ServerContext* context = nullptr;
  HttpSettings settings;
  // ListenHttp replaces this with limits.bodyBytes when that is above 0.
  std::size_t bodyBytes = api::kMaxReplayBytes;
  // Connections open at most, from limits.connections and the open-file limit; in use only once
  // ListenHttp has set it.
  int connectionCap = 0;
  std::uint64_t fileLimit = 0;
  int port = 0;
  // Open connections, each address's oldest first. Only the I/O thread
  // touches them. Declared before the loop: the loop's queued handlers
  // still hold sessions when it goes.
  std::unordered_map<std::string, std::list<Session*>> byAddress;
  // Sessions admitted and not yet closed; Forget counts them down.
  int open = 0;
  // Set by StopHttp. From then on answers turn off keep-alive and Forget watches for the last
  // connection.
  bool stopping = false;
  // Refusals and evictions are many under attack: one log line at most
  // every few seconds sums them up.
  long long refusedOverall = 0;
  long long refusedAddress = 0;
  long long evicted = 0;
  std::string lastCrowded;
  Clock::time_point lastCrowdLog{};

  // The concurrency hint 1 matches the one thread that runs it in RunHttp.
  net::io_context loop{1};
  tcp::acceptor acceptor{loop};
  // Waits 100 ms before accepting again after the process ran out of descriptors.
  net::steady_timer acceptPause{loop};
  // Bounds how long StopHttp waits for answers in flight; Forget cancels it when the last
  // connection closes.
  net::steady_timer grace{loop};
  // Optional because its thread count is known only in ListenHttp; RunHttp joins it.
  std::optional<net::thread_pool> handlers;

  void Accept();
  void Admit(tcp::socket socket);
  void NoteCrowd(const std::string& address);
  void Forget(Session* session);
};

// One connection. Pending Asio handlers keep it alive through shared_ptr copies, while byAddress
// holds only a raw pointer, which Close removes.
struct Session : std::enable_shared_from_this<Session> {
  enum class Phase { Idle, Header, Body, Handling, Writing, Closing };

  Session(HttpServer* s, tcp::socket socket, std::string address, bool trusted)
      : server(s),
        socket(std::move(socket)),
        timer(server->loop),
        peer(std::move(address)),
        trustedPeer(trusted) {}

  HttpServer* server;
  tcp::socket socket;
  net::steady_timer timer;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::string peer;
  bool trustedPeer;
  // Where this session stands in byAddress[peer]. List iterators stay valid while others are added
  // or removed, so Forget can erase it directly.
  std::list<Session*>::iterator slot;
  Phase phase = Phase::Idle;
  // Set by the deadline handler and cleared by each Arm. It tells a phase's handler that its error
  // was a timeout and not the client.
  bool timedOut = false;
  bool closed = false;
  bool keepAlive = true;
  // A HEAD answer keeps its Content-Length but sends no body.
  bool head = false;
  std::string client;  // for the log: the peer, or who a trusted proxy names
  std::string method;
  std::string path;
  // Bytes discarded while lingering; above 4 × bodyBytes the connection closes at once.
  std::size_t drained = 0;
  char drain[4096];

  const HttpLimits& limits() const { return server->settings.limits; }

  // One deadline per phase: when it passes, whatever the connection waits
  // for is cancelled and the phase's handler sees `timedOut`.
  void Arm(Clock::time_point deadline) {
    // Setting expires_at cancels any earlier wait, whose handler then sees an error. The expiry
    // check below also ignores a wait that finished just before a re-arm, while its handler was
    // still queued.
    timedOut = false;
    timer.expires_at(deadline);
    timer.async_wait([self = shared_from_this()](const ErrorCode& ec) {
      if (ec || self->closed || self->timer.expiry() > Clock::now()) {
        return;
      }
      self->timedOut = true;
      ErrorCode ignored;
      // Cancelling the socket ends the pending read or write with an error, and its handler sees
      // timedOut.
      self->socket.cancel(ignored);
    });
  }

  // Moving the expiry to max cancels the pending wait, so no deadline applies while the handler
  // pool works on the request.
  void Disarm() { timer.expires_at(Clock::time_point::max()); }

  void Start() { WaitForRequest(); }

  void WaitForRequest() {
    // A Beast parser serves only one message, so each request gets a fresh one along with the
    // limits.
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(limits().headerBytes));
    parser->body_limit(server->bodyBytes);
    method.clear();
    path.clear();
    client = peer;
    if (buffer.size() > 0) {
      // A pipelined request is waiting in what was read with the last one.
      ReadHeader();
      return;
    }
    phase = Phase::Idle;
    // While idle, only one read for the first bytes waits under the idle deadline. The header
    // deadline starts from the first byte, so a quiet keep-alive connection is told apart from a
    // slow header.
    Arm(Clock::now() + limits().idle);
    socket.async_read_some(buffer.prepare(4096),
                           [self = shared_from_this()](const ErrorCode& ec, std::size_t n) {
                             self->OnFirstBytes(ec, n);
                           });
  }

  void OnFirstBytes(const ErrorCode& ec, std::size_t n) {
    if (closed) {
      return;
    }
    if (ec) {
      // Silent or gone before a request began: nothing to answer.
      Close();
      return;
    }
    // The first bytes stay in `buffer`, where async_read_header continues from them.
    buffer.commit(n);
    ReadHeader();
  }

  void ReadHeader() {
    phase = Phase::Header;
    Arm(Clock::now() + limits().header);
    http::async_read_header(
        socket, buffer, *parser,
        [self = shared_from_this()](const ErrorCode& ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(const ErrorCode& ec) {
    if (closed) {
      return;
    }
    if (ec) {
      if (timedOut) {
        // true routes the log line through LogUnfinished.
        Refuse(408, "the request's header did not come within " + Seconds(limits().header), true);
      } else if (ec == http::error::header_limit) {
        // The parser takes the request line before the fields: without a
        // target it is the line that ran past the limit.
        if (parser->get().target().empty()) {
          Refuse(414, "a request's path and query are at most " +
                          std::to_string(limits().targetBytes) + " bytes");
        } else {
          Refuse(431, "a request's header is at most " + std::to_string(limits().headerBytes) +
                          " bytes");
        }
      } else if (ec == http::error::body_limit) {
        // A Content-Length over the body limit can end the header read, before any of the body is
        // read.
        Refuse(413, BodyTooLarge());
      } else if (ec == http::error::end_of_stream || ec == net::error::eof ||
                 ec == net::error::connection_reset) {
        LogUnfinished("closed the connection before its request's header was whole");
        Close();
      } else {
        Refuse(400, "the request could not be understood (" + ec.message() + ")");
      }
      return;
    }
    const auto& request = parser->get();
    method = std::string(request.method_string());
    const std::string target(request.target());
    // path is set before the length check so that a 414 log line still shows it; the query is left
    // out.
    path = Decoded(target.substr(0, target.find('?')), false);
    if (target.size() > limits().targetBytes) {
      Refuse(414, "a request's path and query are at most " + std::to_string(limits().targetBytes) +
                      " bytes");
      return;
    }
    // Two Content-Length fields, even equal ones, or a transfer coding
    // other than chunked could be read otherwise by a proxy in front: such
    // a request is refused rather than guessed at.
    const auto lengths = request.equal_range(http::field::content_length);
    const auto lengthCount = std::distance(lengths.first, lengths.second);
    // One field carrying a list such as "5, 5" is refused the same as two fields.
    if (lengthCount > 1 ||
        (lengthCount == 1 && std::string(lengths.first->value()).find(',') != std::string::npos)) {
      Refuse(400, "a request may have one Content-Length field only");
      return;
    }
    if (request.count(http::field::transfer_encoding) > 0 && !parser->chunked()) {
      Refuse(400, "a request body's only transfer coding may be chunked");
      return;
    }
    // With no body to read (no Content-Length, or 0), the request is handled at once.
    if (parser->is_done()) {
      Dispatch();
      return;
    }
    const auto expect = request.find(http::field::expect);
    // The client waits for a 100 before sending its body. The interim answer is written under the
    // write deadline and kept alive by the handler's capture, and the body read starts only after
    // it.
    if (expect != request.end() && beast::iequals(expect->value(), "100-continue")) {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                        request.version());
      phase = Phase::Writing;
      Arm(Clock::now() + limits().write);
      http::async_write(socket, *interim,
                        [self = shared_from_this(), interim](const ErrorCode& e, std::size_t) {
                          if (self->closed) {
                            return;
                          }
                          if (e) {
                            self->Close();
                            return;
                          }
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  std::string BodyTooLarge() const {
    // Integer KiB: a limit of 1,048,576 bytes reads "1024 KiB".
    return "a request body is at most " + std::to_string(server->bodyBytes / 1024) + " KiB";
  }

  void ReadBody() {
    phase = Phase::Body;
    Arm(Clock::now() + limits().body);
    http::async_read(
        socket, buffer, *parser,
        [self = shared_from_this()](const ErrorCode& ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(const ErrorCode& ec) {
    if (closed) {
      return;
    }
    if (!ec) {
      Dispatch();
    } else if (timedOut) {
      Refuse(408, "the request's body did not come within " + Seconds(limits().body), true);
    } else if (ec == http::error::body_limit) {
      Refuse(413, BodyTooLarge());
    } else if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
               ec == net::error::eof || ec == net::error::connection_reset) {
      LogUnfinished("closed the connection before its request's body was whole");
      Close();
    } else {
      Refuse(400, "the request could not be understood (" + ec.message() + ")");
    }
  }

  void Dispatch() {
    // From here to the answer the session is not Evictable, so neither eviction nor StopHttp
    // closes it.
    phase = Phase::Handling;
    Disarm();
    // The query is parsed from the raw target, while the path comes from the decoded header-time
    // copy.
    http::request<http::string_body> message = parser->release();
    ApiRequest request;
    request.method = method;
    const std::string target(message.target());
    const std::size_t question = target.find('?');
    request.path = path;
    if (question != std::string::npos) {
      ParseQuery(target.substr(question + 1), &request.query);
    }
    std::string forwardedFor;
    // Names are lowercased and a repeated header keeps its last value. X-Forwarded-For fields are
    // instead joined with commas in order, so ClientAddress walks every hop.
    for (const auto& field : message) {
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const std::string value(field.value());
      if (name == "x-forwarded-for") {
        forwardedFor += forwardedFor.empty() ? value : "," + value;
      }
      request.headers[name] = value;
    }
    request.body = std::move(message.body());
    client =
        trustedPeer ? ClientAddress(peer, forwardedFor, server->settings.trustedProxies) : peer;
    request.remoteAddress = client;
    keepAlive = message.keep_alive();
    head = message.method() == http::verb::head;
    const unsigned version = message.version();
    ServerContext* context = server->context;
    // The handler and compression run on the pool, away from the I/O thread. An exception from
    // HandleRequest becomes a JSON 500.
    net::post(*server->handlers, [self = shared_from_this(), context, version,
                                  request = std::move(request)]() mutable {
      ApiResponse response;
      try {
        response = HandleRequest(context, request);
      } catch (const std::exception&) {
        response = ApiResponse{};
        response.status = 500;
        response.body = ErrorBody("the server failed on this request");
      }
      if (Compressible(response)) {
        // Vary is added whenever the body could be compressed, even when this client takes no
        // gzip, so that caches key on Accept-Encoding.
        response.headers.emplace_back("Vary", "Accept-Encoding");
        const auto accept = request.headers.find("accept-encoding");
        if (accept != request.headers.end() && TakesGzip(accept->second)) {
          Gzip(&response);
        }
      }
      // The raw pointer is taken before the post: `self` is moved into the lambda, and argument
      // order is unspecified, so reading self->socket in the same call could see a moved-from
      // pointer.
      Session* session = self.get();
      // The answer goes back to the I/O thread, the only thread that touches the session and
      // byAddress.
      net::post(session->socket.get_executor(),
                [self = std::move(self), version, response = std::move(response)]() mutable {
                  self->Answer(version, std::move(response));
                });
    });
  }

  void Answer(unsigned version, ApiResponse r) {
    // The session may have been closed while the pool handled its request; such an answer is
    // dropped.
    if (closed) {
      return;
    }
    std::fprintf(stderr, "korvane-server: %s %s %s -> %d\n", Printable(client).c_str(),
                 Printable(method).c_str(), Printable(path).c_str(), r.status);
    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(r.status), version);
    response->set(http::field::content_type, r.contentType);
    for (const auto& [name, value] : r.headers) {
      response->insert(name, value);
    }
    // Once the server is stopping, every answer closes its connection, so that open falls to 0.
    const bool again = keepAlive && !server->stopping;
    response->keep_alive(again);
    if (head) {
      response->content_length(r.body.size());
    } else {
      response->body() = std::move(r.body);
      // prepare_payload sets Content-Length for the body.
      response->prepare_payload();
    }
    Write(std::move(response), again);
  }

  void Write(std::shared_ptr<http::response<http::string_body>> response, bool again) {
    phase = Phase::Writing;
    Arm(Clock::now() + limits().write);
    http::async_write(
        socket, *response,
        [self = shared_from_this(), response, again](const ErrorCode& ec, std::size_t) {
          if (self->closed) {
            return;
          }
          if (ec) {
            self->Close();
          } else if (again) {
            self->WaitForRequest();
          } else {
            self->Linger();
          }
        });
  }

  // The transport's own answer; the connection closes after it.
  void Refuse(int status, const std::string& message, bool unfinished = false) {
    // Transport refusals are counted under the "http" route label, beside the routes' own counts.
    server->context->metrics.CountRequest(kHttpRoute, status);
    if (unfinished) {
      LogUnfinished(message);
    } else {
      std::fprintf(stderr, "korvane-server: %s %s %s -> %d (%s)\n", Printable(client).c_str(),
                   method.empty() ? "-" : Printable(method).c_str(),
                   path.empty() ? "-" : Printable(path).c_str(), status, message.c_str());
    }
    auto response =
        std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    response->set(http::field::content_type, "application/json");
    response->keep_alive(false);
    response->body() = ErrorBody(message);
    response->prepare_payload();
    Write(std::move(response), false);
  }

  // Never a header or a body: only who, and how far the request came.
  void LogUnfinished(const std::string& why) {
    std::fprintf(stderr, "korvane-server: %s %s %s: unfinished request: %s\n",
                 Printable(client).c_str(), method.empty() ? "-" : Printable(method).c_str(),
                 path.empty() ? "-" : Printable(path).c_str(), why.c_str());
  }

  // Closes the sending side and drops what the client still sends for a
  // moment, so that its last answer is read and not lost to a reset.
  void Linger() {
    // The connection ends at EOF, at a read error, when the linger deadline cancels the socket, or
    // after 4 × bodyBytes read, whichever comes first.
    phase = Phase::Closing;
    ErrorCode ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    Arm(Clock::now() + limits().linger);
    DrainSome();
  }

  void DrainSome() {
    socket.async_read_some(net::buffer(drain),
                           [self = shared_from_this()](const ErrorCode& ec, std::size_t n) {
                             if (self->closed) {
                               return;
                             }
                             self->drained += n;
                             if (ec || self->drained > 4 * self->server->bodyBytes) {
                               self->Close();
                             } else {
                               self->DrainSome();
                             }
                           });
  }

  void Close() {
    // Closing twice is a no-op; closed also makes every pending handler return early.
    if (closed) {
      return;
    }
    closed = true;
    phase = Phase::Closing;
    ErrorCode ignored;
    // Cancelling the timer drops its shared_ptr hold on the session; closing the socket ends
    // pending reads and writes with errors.
    timer.cancel();
    socket.close(ignored);
    server->Forget(this);
  }

  bool Evictable() const {
    // True while no whole request is in hand; a connection being answered, written to or closed is
    // never taken.
    return phase == Phase::Idle || phase == Phase::Header || phase == Phase::Body;
  }
};

// Erases the session's slot and drops an address's list once it is empty, so byAddress does not
// keep every address ever seen.
void HttpServer::Forget(Session* session) {
  auto found = byAddress.find(session->peer);
  if (found != byAddress.end()) {
    found->second.erase(session->slot);
    if (found->second.empty()) {
      byAddress.erase(found);
    }
  }
  open -= 1;
  if (stopping && open == 0) {
    // The grace wait then ends with an error and does not stop the loop. With the acceptor closed
    // and nothing pending, run() returns by itself.
    grace.cancel();
  }
}

void HttpServer::NoteCrowd(const std::string& address) {
  lastCrowded = address;
  const Clock::time_point now = Clock::now();
  // Counts keep adding up between lines. At most one line is printed per 10 s, and it covers
  // everything since the previous line.
  if (now - lastCrowdLog < std::chrono::seconds(10)) {
    return;
  }
  lastCrowdLog = now;
  std::fprintf(stderr,
               "korvane-server: connections: %lld refused over the cap of %d in all, %lld "
               "refused and %lld closed to make room over the cap of %d per address (the last "
               "from %s), since the last such line\n",
               refusedOverall, connectionCap, refusedAddress, evicted,
               settings.limits.addressConnections, Printable(address).c_str());
  refusedOverall = 0;
  refusedAddress = 0;
  evicted = 0;
}

void HttpServer::Accept() {
  // Each completion re-arms one accept, until StopHttp sets stopping or closes the acceptor.
  acceptor.async_accept([this](const ErrorCode& ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) {
      return;
    }
    if (ec) {
      if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
          ec == net::error::no_memory || ec.value() == ENFILE) {
        // Out of descriptors: waiting lets some close, where accepting again
        // at once would spin.
        std::fprintf(stderr, "korvane-server: cannot accept a connection: %s\n",
                     ec.message().c_str());
        acceptPause.expires_after(std::chrono::milliseconds(100));
        acceptPause.async_wait([this](const ErrorCode& e) {
          if (!e && !stopping) {
            Accept();
          }
        });
        return;
      }
      // Other errors, such as a peer that left before accept, are retried at once.
      Accept();
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

// Over the cap per address, a newcomer closes that address's oldest
// connection that has no whole request in hand (idle, or its header or body
// still arriving): a player behind the same address as someone holding
// connections open still gets in, and the one who holds them loses the
// oldest. Only when every one of them is being answered is the newcomer
// refused. Connections from a trusted proxy carry many clients and count
// only towards the cap in all.
void HttpServer::Admit(tcp::socket socket) {
  ErrorCode ec;
  // The peer may already be gone; the socket then closes when it goes out of scope.
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) {
    return;  // gone already
  }
  const net::ip::address address = Plain(remote.address());
  const std::string peer = address.to_string();
  const bool trusted = Trusted(address, settings.trustedProxies);
  // Refuses without a Session: a fixed 503 with Retry-After 1, written without blocking the I/O
  // thread, counted in metrics and noted for the crowd log line.
  auto refuse = [&](const std::string& message) {
    context->metrics.CountRequest(kHttpRoute, 503);
    const std::string body = ErrorBody(message);
    const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
        "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    // A fresh connection's send buffer is empty: the answer goes at once
    // or not at all, and nothing waits on it.
    ErrorCode ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(net::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
    NoteCrowd(peer);
  };
  // The cap in all is checked first and applies to trusted proxies too.
  if (open >= connectionCap) {
    refusedOverall += 1;
    refuse("the server has all the connections it takes; try again in a moment");
    return;
  }
  // The list is oldest first, so find_if picks the oldest evictable connection.
  std::list<Session*>& mine = byAddress[peer];
  if (!trusted && static_cast<int>(mine.size()) >= settings.limits.addressConnections) {
    const auto victim =
        std::find_if(mine.begin(), mine.end(), [](Session* s) { return s->Evictable(); });
    if (victim == mine.end()) {
      refusedAddress += 1;
      refuse("too many connections from this address; try again in a moment");
      return;
    }
    evicted += 1;
    (*victim)->Close();
    NoteCrowd(peer);
  }
  ErrorCode ignored;
  // No delay: small answers go out at once instead of waiting to be coalesced.
  socket.set_option(tcp::no_delay(true), ignored);
  KeepFromChildren(socket.native_handle());
  auto session = std::make_shared<Session>(this, std::move(socket), peer, trusted);
  // Evicting may have emptied and dropped the address's list.
  std::list<Session*>& list = byAddress[peer];
  // Appending keeps each list oldest first; the slot lets Forget remove the session later.
  session->slot = list.insert(list.end(), session.get());
  open += 1;
  session->Start();
}

namespace {

// The deleter of the pointer ListenHttp returns, on its failure returns too, where it holds
// nullptr.
void DeleteServer(HttpServer* server) {
  delete server;
}

// 0 when the file is missing or unreadable; no warning is then given.
int Somaxconn() {
  std::ifstream file("/proc/sys/net/core/somaxconn");
  int value = 0;
  return (file >> value) ? value : 0;
}

}  // namespace

// Sets the body limit, raises the open-file limit, derives the connection cap, binds and listens,
// and starts the handler pool. On failure it returns null with a sentence in `error`.
std::unique_ptr<HttpServer, void (*)(HttpServer*)> ListenHttp(const HttpSettings& settings,
                                                              ServerContext* context,
                                                              std::string* error) {
  std::unique_ptr<HttpServer, void (*)(HttpServer*)> server(new HttpServer, DeleteServer);
  server->context = context;
  server->settings = settings;
  if (settings.limits.bodyBytes > 0) {
    server->bodyBytes = settings.limits.bodyBytes;
  }

  // Every connection is a descriptor: take all the system lets us have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    // The soft limit is raised to the hard one. If setrlimit fails, the soft limit read before is
    // kept.
    if (files.rlim_cur < files.rlim_max) {
      rlimit raised = files;
      raised.rlim_cur = files.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
        files = raised;
      }
    }
    server->fileLimit = files.rlim_cur;
  }
  // A limit of 1024 leaves 768 connections; a failed getrlimit leaves fileLimit 0 and a cap of 16.
  // The cap is then the smaller of this and limits.connections.
  const std::uint64_t usable =
      server->fileLimit > kReservedFiles ? server->fileLimit - kReservedFiles : 16;
  server->connectionCap =
      static_cast<int>(std::min<std::uint64_t>(settings.limits.connections, usable));

  ErrorCode ec;
  // A literal address is used as it is; otherwise the name is resolved and its first address used.
  net::ip::address address = net::ip::make_address(settings.bind, ec);
  if (ec) {
    tcp::resolver resolver(server->loop);
    const auto found = resolver.resolve(settings.bind, "", ec);
    if (ec || found.empty()) {
      *error = "cannot listen on " + settings.bind + ": no address of this machine by that name";
      return {nullptr, DeleteServer};
    }
    address = found.begin()->endpoint().address();
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings.port));
  const std::string where = HostPort(address.to_string(), settings.port);
  tcp::acceptor& acceptor = server->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    // SO_REUSEADDR lets a restarted server bind past its old connections
    // in TIME_WAIT, yet never beside a server still listening; the port is
    // never shared (no SO_REUSEPORT), so two servers cannot split players.
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  }
  // A dual-stack "::" also accepts IPv4 peers, which arrive as mapped addresses that Plain unmaps.
  if (!ec && address.is_v6() && address.is_unspecified()) {
    acceptor.set_option(net::ip::v6_only(false), ec);
  }
  if (!ec) {
    acceptor.bind(endpoint, ec);
    if (ec == net::error::address_in_use) {
      *error = "cannot listen on " + where +
               ": the port is in use (another server listens there; stop it or give "
               "another --port)";
      return {nullptr, DeleteServer};
    }
  }
  if (!ec) {
    acceptor.listen(kBacklog, ec);
  }
  if (ec) {
    *error = "cannot listen on " + where + ": " + ec.message();
    return {nullptr, DeleteServer};
  }
  const int somaxconn = Somaxconn();
  if (somaxconn > 0 && somaxconn < 511) {
    std::fprintf(stderr,
                 "korvane-server: the listen backlog is cut to %d by net.core.somaxconn; "
                 "raise it to 511 or more (sysctl -w net.core.somaxconn=4096)\n",
                 somaxconn);
  }
  KeepFromChildren(acceptor.native_handle());
  acceptor.non_blocking(true, ec);
  // Read back after listen, so a port of 0 reports the one the kernel chose.
  server->port = acceptor.local_endpoint(ec).port();
  // Created last, so a failed bind returns before any handler thread exists.
  server->handlers.emplace(static_cast<std::size_t>(settings.limits.handlerThreads));
  return server;
}

int HttpPort(const HttpServer& server) {
  return server.port;
}

int HttpConnectionCap(const HttpServer& server) {
  return server.connectionCap;
}

// 0 when getrlimit failed.
std::uint64_t OpenFileLimit(const HttpServer& server) {
  return server.fileLimit;
}

// Blocks the calling thread. It returns once StopHttp's grace period stops the loop or everything
// has closed. The pool is joined next, and the connections still open are then closed.
void RunHttp(HttpServer* server) {
  server->Accept();
  server->loop.run();
  // The handlers still running finish; their answers have nowhere to go.
  server->handlers->join();
  // Collected first because Close, through Forget, erases from byAddress while it is walked.
  std::vector<Session*> left;
  for (auto& [address, sessions] : server->byAddress) {
    left.insert(left.end(), sessions.begin(), sessions.end());
  }
  for (Session* s : left) {
    s->Close();
  }
}

void StopHttp(HttpServer* server) {
  // Posted so that the change happens on the I/O thread; a second call does nothing.
  net::post(server->loop, [server] {
    if (server->stopping) {
      return;
    }
    server->stopping = true;
    ErrorCode ignored;
    server->acceptor.close(ignored);
    server->acceptPause.cancel();
    // Connections waiting for a request go now; those being answered get
    // their answer, then close, within a grace period.
    std::vector<Session*> waiting;
    for (auto& [address, sessions] : server->byAddress) {
      for (Session* s : sessions) {
        if (s->Evictable()) {
          waiting.push_back(s);
        }
      }
    }
    for (Session* s : waiting) {
      s->Close();
    }
    // With nothing left open and the acceptor closed, the loop runs out of work and RunHttp's
    // run() returns.
    if (server->open == 0) {
      return;
    }
    // After 5 s the loop stops even if answers are still in flight; if Forget cancels the wait
    // first, nothing is stopped here.
    server->grace.expires_after(std::chrono::seconds(5));
    server->grace.async_wait([server](const ErrorCode& ec) {
      if (!ec) {
        server->loop.stop();
      }
    });
  });
}

}  // namespace korvane_server
