// Data files: loose files under the working directory, or, when a loose file
// is missing, the same path inside a packed archive. A path "a/b/c.dat" is
// looked for as the loose file, then as member "b/c.dat" of the archive
// "a.kpk" beside it. An archive is a zip container scrambled with the archive
// key (korvane-pack writes them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The key is 8 ASCII letters; only the first 12 characters of a longer one
// are kept. Archives opened afterwards are read with it; one that already
// failed to open is tried again with the new key. 0, or -1 for no key.
int SetArchiveKey(const char* key);

// Handle of a file opened for reading, or 0 when it cannot be opened.
int OpenDataFile(const char* path, int flag);

// Formatted reading, as the edit files need it:
//   %d      blanks skipped, an optional "-", then at least one digit (int*);
//           a value beyond the int range saturates
//   %s      blanks skipped, one token up to the next blank (char[512])
//   %[set]  %[^set]  blanks skipped, then a run of characters in (or not in)
//           the set, possibly empty (char[512])
//   %*...   the same, read and dropped
//   [set]   without "%": exactly one character of the set, nothing skipped
//           before it (the "[;,]" separator of the row formats)
//   a blank in the format skips any run of blanks; any other character must
//   match exactly ("%%" matches "%"). A width ("%511s", "%3d") limits what a
//   field takes.
// Blanks are space, carriage return and line feed; a tab is an ordinary
// character. A string field keeps at most 511 characters: the rest of a
// longer field stays unread. Reading stops at the first field that fails,
// with the offending character left unread (a "-" without digits is used
// up). Returns the number of fields stored, or -1 when the end of the file
// came before the first conversion; a text field that finds only blanks
// before the end counts as reaching the end, so loops that read until a
// field fails stop there. A bad handle returns -1.
int ScanDataFile(int handle, const char* format, ...);

// Nonzero when the read position is at the end; -1 (also nonzero) for a bad
// handle, so a loop reading to the end stops.
int DataFileAtEnd(int handle);
// 0, or -1 for a handle that is not open.
int CloseDataFile(int handle);

// The read position: characters read so far, or -1 for a bad handle. With
// it a reader can tell a row that used up nothing from one that did.
long DataFilePosition(int handle);
// Moves the read position past the next line feed, or to the end when none
// follows, and copies the characters passed over (the line feed excluded;
// at most capacity - 1 of them, zero-terminated) into `skipped` unless it is
// nullptr. Returns how many characters were passed over before the line
// feed, or -1 for a bad handle.
int SkipDataFileLine(int handle, char* skipped, int capacity);

// The whole content of a data file (loose or packed); false when missing.
// Safe to call from several threads at once (the picture loader decodes on
// every core); the handle operations above belong to the main thread.
bool ReadDataFileBytes(const char* path, std::vector<unsigned char>* out);

// Whether the file stands loose (a regular file that opens) or inside its
// archive, without reading it.
bool DataFileExists(const char* path);

// Where a data file was found.
enum class DataFileOrigin { None, Memory, Loose, Archive };
// ReadDataFileBytes that also says where the bytes came from, so a loader can
// tell a modder's loose file from the shipped copy.
bool ReadDataFileBytesFrom(const char* path, std::vector<unsigned char>* out,
                           DataFileOrigin* origin);
// The copy inside the packed archive only, whatever stands loose.
bool ReadPackedDataFileBytes(const char* path, std::vector<unsigned char>* out);

// Why `path` cannot be read, in words for a player or a modder ("image.kpk is
// missing", "image.kpk is damaged or was packed with another key", "not in
// image.kpk"); empty when the file reads.
std::string DataFileProblem(const char* path);

// Tests and fuzzers: serve `bytes` for `path` instead of the file system
// until cleared. Loose files and archives are not consulted for that path.
void SetMemoryDataFile(const std::string& path, const std::vector<unsigned char>& bytes);
void ClearMemoryDataFiles();

// Drops every mounted archive (PlatformEnd does it too).
void CloseDataArchives();
