// The terminal program's files and folders. Paths are in the engine's form (output_file.h):
// code page 936 bytes on Windows, the file system's own bytes (UTF-8) natively. Names and
// folders that the user typed arrive in UTF-8 and are turned into that form here.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The path of a folder the user typed (UTF-8), in the engine's form; false when the system
// could not be given it back unchanged (a character that code page 936 lacks).
bool FolderPathFromUtf8(const std::string& utf8, std::string* path);

// A file name of the tool's (code page 936) in the engine's form; false when the name would
// not stay one name in the folder there (it would hold a separator or a ":").
bool FileNameForSystem(const std::string& cp936, std::string* name);

// The folder and the name joined with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// A path of the engine's form in UTF-8, for the user's eyes.
std::string PathForDisplay(const std::string& path);

// Creates the folder and its missing parents; true when it is a folder afterwards.
bool MakeFolders(const std::string& path);

// Whether anything at all stands at the path (a file, a folder, a dangling link).
bool PathTaken(const std::string& path);

// Removes a file; true when none is left at the path.
bool RemoveFile(const std::string& path);

enum class RenameStatus { kOk, kExists, kFailed };
// Renames a file, never over anything that stands at `to`.
RenameStatus RenameNoReplace(const std::string& from, const std::string& to);

// The content of a file of at most `max` bytes; false when it cannot be read or is longer.
bool ReadSmallFile(const std::string& path, size_t max, std::string* content);

// Puts the bytes at the path in one step: written to PATH.tmp, flushed to the disk, then
// renamed over what stands at the path. A reader finds the old content or the new, whole.
bool SaveFileAtomically(const std::string& path, const std::string& bytes);

// Flushes a file's data to the disk (fsync; FlushFileBuffers on Windows), also while
// another handle of this process writes to it.
bool FlushFile(const std::string& path);

// Starts writing a file's data to the disk without waiting for it, so that a FlushFile
// later has less to wait for (natively; nothing on Windows).
void StartFlushFile(const std::string& path);

// Flushes the data of files that finished together, at less cost than a FlushFile each:
// natively one sync of their file system (the system's writer threads do the writing, and
// the disk's cache is emptied once, not once a file); on Windows a flush of each, several
// at once. A single file takes FlushFile's way.
bool FlushFilesTogether(const std::vector<std::string>& paths);

// Flushes the folder that holds the path, so that a rename in it survives a power cut
// (natively; Windows does that with the file's own flush).
bool FlushFolderOf(const std::string& path);

// The whole content of a file named in UTF-8, or of standard input for "-".
bool ReadInputFile(const std::string& utf8Path, std::string* content);

}  // namespace platform
