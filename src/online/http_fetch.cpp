// The browser build's HTTP: the page's own fetch(). The exchange starts in
// JavaScript and the online worker (a fiber there) gives the frame back
// until it has finished, so it still reads as one blocking call to the
// client above. The page talks to the server it was served from or to one
// that allows it (CORS); the token goes in the Authorization header, never
// in the address.
#include <emscripten.h>

#include <string>

#include "online/http.h"
#include "online/response.h"
#include "online/worker.h"

namespace {

constexpr int kMaxAnswerBytes = 8 * 1024 * 1024;

// Starts one exchange; returns its number. Its record in
// Module.korvaneFetches holds the outcome once `done` is set.
// clang-format off
EM_JS(int, FetchStart, (const char* method, const char* url, const char* body, int bodySize,
                        const char* contentType, const char* bearer, double totalMs), {
  var all = Module["korvaneFetches"] || (Module["korvaneFetches"] = {next: 1, calls: {}});
  var id = all.next++;
  var call = {done: false, status: 0, body: null, retryAfter: "", failure: "", timedOut: false,
              controller: new AbortController()};
  all.calls[id] = call;
  var headers = {};
  if (bodySize > 0 || UTF8ToString(method) === "POST")
    headers["Content-Type"] = UTF8ToString(contentType) || "application/octet-stream";
  if (UTF8ToString(bearer))
    headers["Authorization"] = "Bearer " + UTF8ToString(bearer);
  var init = {method: UTF8ToString(method), headers: headers, signal: call.controller.signal,
              cache: "no-store"};
  if (bodySize > 0)
    init.body = HEAPU8.slice(body, body + bodySize);
  var timer = setTimeout(function() { call.timedOut = true; call.controller.abort(); }, totalMs);
  fetch(UTF8ToString(url), init).then(function(response) {
    call.status = response.status;
    call.retryAfter = response.headers.get("Retry-After") || "";
    return response.arrayBuffer();
  }).then(function(buffer) {
    call.body = new Uint8Array(buffer);
  }).catch(function(error) {
    call.status = 0;
    call.failure = call.timedOut ? "timed out" : (call.cancelled ? "cancelled" : String(error));
  }).finally(function() {
    clearTimeout(timer);
    call.done = true;
  });
  return id;
});

EM_JS(int, FetchDone, (int id), {
  return Module["korvaneFetches"].calls[id].done ? 1 : 0;
});

EM_JS(void, FetchCancel, (int id), {
  var call = Module["korvaneFetches"].calls[id];
  call.cancelled = true;
  call.controller.abort();
});

EM_JS(int, FetchStatus, (int id), {
  return Module["korvaneFetches"].calls[id].status;
});

EM_JS(int, FetchTimedOut, (int id), {
  return Module["korvaneFetches"].calls[id].timedOut ? 1 : 0;
});

EM_JS(int, FetchBodySize, (int id), {
  var body = Module["korvaneFetches"].calls[id].body;
  return body ? body.length : 0;
});

EM_JS(void, FetchCopyBody, (int id, char* out), {
  HEAPU8.set(Module["korvaneFetches"].calls[id].body, out);
});

// Copies text (the Retry-After value or the failure) into `out`, cut to `size` - 1.
EM_JS(void, FetchText, (int id, int which, char* out, int size), {
  var call = Module["korvaneFetches"].calls[id];
  stringToUTF8(which === 0 ? call.retryAfter : call.failure, out, size);
});

EM_JS(void, FetchForget, (int id), {
  delete Module["korvaneFetches"].calls[id];
});
// clang-format on

}  // namespace

void HttpStartUp() {}

HttpAnswer HttpExchange(const HttpCall& call) {
  HttpAnswer answer;
  const int id = FetchStart(call.method.c_str(), call.url.c_str(), call.body.data(),
                            static_cast<int>(call.body.size()), call.contentType.c_str(),
                            call.bearer.c_str(), call.totalSeconds * 1000.0);
  bool cancelled = false;
  while (FetchDone(id) == 0) {
    if (!cancelled && call.cancel != nullptr && call.cancel->load()) {
      FetchCancel(id);
      cancelled = true;
    }
    if (!WorkerYield()) {
      // Off the worker (nothing calls it so in the page): let the page's
      // event loop run while waiting.
      emscripten_sleep(10);
    }
  }
  char text[256] = {};
  answer.status = FetchStatus(id);
  answer.timedOut = FetchTimedOut(id) != 0;
  if (answer.status != 0) {
    const int size = FetchBodySize(id);
    if (size > kMaxAnswerBytes) {
      answer.status = 0;
      answer.failure = "the answer is larger than 8 MiB";
    } else {
      answer.body.resize(static_cast<std::size_t>(size));
      if (size > 0) {
        FetchCopyBody(id, answer.body.data());
      }
      FetchText(id, 0, text, sizeof text);
      answer.retryAfter = text[0] != '\0' ? ParseRetryAfter(text) : -1;
    }
  } else {
    FetchText(id, 1, text, sizeof text);
    answer.failure = text;
  }
  FetchForget(id);
  return answer;
}
