// Where the game keeps what it writes: the rankings and the replays. By
// default the "save" folder under the working directory (the game folder);
// an installed game, whose data folder is read-only, is pointed elsewhere at
// start-up.
#pragma once

#include <string>

// The folder, without a trailing slash; "save" until set.
const std::string& SaveFolder();
void SetSaveFolder(const std::string& folder);
// No save folder at all (an installed game whose player has no home to
// save in): rankings read as empty and nothing is written until
// SetSaveFolder names one.
void SetNoSaveFolder();
bool HasSaveFolder();
// `name` ("stage1_score.dat", "replays/x.kvr") inside the save folder.
std::string SavePath(const std::string& name);

// Replaces `path` by `bytes` through a flushed temporary file beside it
// (`path` + ".XXXXXX", a fresh name for every write) and a rename, creating
// the folders on the way, so a crash, a kill or a full disk leaves either
// the old file or the new one, never a half-written one, and two processes
// writing the same file at once each write whole. Returns 0, or the errno of
// the step that failed (a folder that cannot be made names its own reason,
// not the missing folder's); the old file then stays and no temporary is left.
int WriteFileAtomically(const std::string& path, const std::string& bytes);
// The same for a file that must not replace another: EEXIST, and nothing
// written, when `path` is there already, even if another process put it
// there a moment before. Where the file system has no hard links it falls
// back on a look before the rename.
int WriteNewFileAtomically(const std::string& path, const std::string& bytes);

// An exclusive lock (flock) on `path` + ".lock", created beside `path` with
// its folders when missing, held until UnlockFile: what another process does
// between reading a file and writing it back waits for the lock. Blocks
// until the lock is had; -1 when the lock file cannot be made (a read-only
// folder), and then nothing is held. The lock file stays: deleting it could
// let two processes hold locks on two different files of one name.
int LockFileBeside(const std::string& path);
void UnlockFile(int lock);
