// save/outbox/: runs the server has not taken yet. A run is put here before
// it is first sent and taken out once the server answered for it, so a cut
// connection, a closed game or a crash loses no run; the client sends what
// is here at every start and every few minutes.
#pragma once

#include <string>
#include <vector>

// Stores `bytes` (a replay) in `folder`, named by its contents, so the same
// run kept twice is one file. Fills `path`; false with `error` when it
// cannot be written.
bool AddToOutbox(const std::string& folder, const std::string& bytes, std::string* path,
                 std::string* error);

// The name a run's file has in the outbox, made from its bytes.
std::string OutboxName(const std::string& bytes);

// The runs waiting in `folder`, oldest first ("" files only, not the
// "damaged" folder nor half-written ".tmp" files).
std::vector<std::string> OutboxFiles(const std::string& folder);

// Reads a waiting run and checks it is a replay. A file that is not (cut
// short, damaged, no replay) is moved to `folder`/damaged/ and false comes
// back with `error` naming the file, the reason and where it went; it is
// then never sent again.
bool TakeOutboxFile(const std::string& folder, const std::string& path, std::string* bytes,
                    std::string* error);

// The server answered for the run: it leaves the outbox.
bool RemoveFromOutbox(const std::string& path, std::string* error);
