/*
 * Runs one blocking HTTP exchange on a fresh libcurl easy handle per call. HttpExchange builds the
 * headers, sets the timeouts and three callbacks that share one Transfer on its stack, performs
 * the request, and turns curl's outcome into an HttpAnswer. TakeBody collects the body up to a
 * cap, TakeHeader picks out Retry-After, and Progress watches the caller's cancel flag. Any HTTP
 * status, 4xx and 5xx included, comes back as an answer; only failures below HTTP fill `failure`.
 * HttpStartUp must have run before the first exchange.
 */
#include "online/http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include "online/response.h"

namespace {

// State the three callbacks share for one exchange; it lives on HttpExchange's stack, so it
// outlives curl_easy_perform.
struct Transfer {
  std::string body;
  int retryAfter = -1;
  const std::atomic<bool>* cancel = nullptr;
};

constexpr std::size_t kMaxAnswerBytes = 8 * 1024 * 1024;

// Returning fewer bytes than were handed in makes curl stop with a write error, so an answer over
// 8 MiB ends in the last else branch below as a failure, not as a cut body.
std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->body.size() + n > kMaxAnswerBytes) {
    return 0;  // a runaway answer ends the transfer
  }
  t->body.append(data, n);
  return n;
}

std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  constexpr char kName[] = "retry-after:";
  constexpr std::size_t kLength = sizeof kName - 1;
  // Header names match without regard to case. The value keeps its leading space and trailing
  // CRLF, which ParseRetryAfter skips, so "Retry-After: 30\r\n" gives 30.
  if (n > kLength && strncasecmp(data, kName, kLength) == 0) {
    t->retryAfter = ParseRetryAfter(std::string(data + kLength, n - kLength));
  }
  return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const Transfer* t = static_cast<const Transfer*>(user);
  // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which is reported below
  // as "cancelled".
  return t->cancel != nullptr && t->cancel->load() ? 1 : 0;
}

}  // namespace

void HttpStartUp() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpAnswer HttpExchange(const HttpCall& call) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    answer.failure = "the HTTP library could not start";
    return answer;
  }
  Transfer transfer;
  transfer.cancel = call.cancel;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  std::string authorization;
  if (!call.bearer.empty()) {
    authorization = "Authorization: Bearer " + call.bearer;
    headers = curl_slist_append(headers, authorization.c_str());
  }
  if (!call.contentType.empty()) {
    headers = curl_slist_append(headers, ("Content-Type: " + call.contentType).c_str());
  }
  headers = curl_slist_append(headers, "Expect:");  // no 1 s wait for "100 Continue"
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Timeouts must not rely on signals while libcurl runs off the main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "korvane");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // Seconds become milliseconds, truncated: 5.0 gives 5000 and 0.0005 gives 0.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(call.connectSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(call.totalSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Without this libcurl never calls Progress, and a set cancel flag would go unseen until the
  // timeout.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (call.method == "POST" || call.method == "PATCH") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    if (call.method == "PATCH") {
      // A body sent as POST sends it, under the method asked for.
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PATCH");
    }
  }
  const CURLcode result = curl_easy_perform(curl);
  // An HTTP error status still counts as CURLE_OK here, so the status, body and Retry-After are
  // kept for it too.
  if (result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    answer.body = std::move(transfer.body);
    answer.retryAfter = transfer.retryAfter;
  } else if (result == CURLE_ABORTED_BY_CALLBACK) {
    answer.failure = "cancelled";
  } else {
    answer.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    // Prefers curl's detailed message in errorText and falls back to the generic text for the code
    // when it is empty.
    answer.failure = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    if (answer.timedOut) {
      answer.failure = "no answer in time (" + answer.failure + ")";
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}
