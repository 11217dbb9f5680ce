// One HTTP exchange, blocking: libcurl on the desktop (http_curl.cpp), the
// page's fetch in the browser (http_fetch.cpp, where the worker is a fiber
// that gives the frame back until the answer comes). Only the online worker
// (and `korvane --submit`, which has no frame to keep) calls it.
#pragma once

#include <atomic>
#include <string>

struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::string contentType;  // sent when the body is
  std::string bearer;       // the token, sent as "Authorization: Bearer ..."
  double connectSeconds = 5.0;
  double totalSeconds = 20.0;
  // Set from another thread to cut the exchange short (the game is closing).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpAnswer {
  int status = 0;  // 0 when no answer came
  std::string body;
  int retryAfter = -1;  // seconds, from the Retry-After header
  std::string failure;  // why no answer came: unreachable, timed out, cancelled
  bool timedOut = false;
};

// Once, before any thread calls HttpExchange.
void HttpStartUp();
HttpAnswer HttpExchange(const HttpCall& call);
