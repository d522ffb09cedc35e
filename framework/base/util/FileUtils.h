#pragma once

#include <string>
#include <vector>

// Path text and folder helpers. Paths here are data paths as the game writes them: '\' and '/'
// both separate and the last separator of either kind counts. Functions that touch the disk
// resolve the path first (NativePath). None of them throws.
namespace Lumo
{
// The text after the last separator (all of it when there is none); with noExtension, without
// the text from a '.' that follows the last separator.
std::string GetFileName(const std::string& path, bool noExtension = false);
// The extension of the file name after the last separator: the text from its last '.', as
// spelled; "" when the name has no '.'. A '.' in a folder name is never one.
std::string GetFileExtension(const std::string& path);
std::string GetFileNameOnly(const std::string& path);
// The text before the last separator, with that separator when asked; "" when there is none.
std::string GetFileDir(const std::string& path, bool withSeparator = false);
std::string RemoveTrailingSlash(const std::string& path);
// Appends '/' (or '\') unless the path is empty or already ends with a separator.
std::string AddTrailingSlash(const std::string& path, bool backslash = false);

// A relative path that stays inside the folder it is read from: no drive, no leading separator,
// and no ".." that leads above its start. Paths that a shared file names must be such paths.
bool IsContainedPath(const std::string& path);

std::string GetCurDir();
// The file as the system names it: what every function here that touches the disk opens, and
// what messages tell the player. The application-data folder came from the environment: a path
// below it keeps that folder as it stands, and only the rest is resolved, inside it.
std::string NativePath(const std::string& path);
// The path resolved against the folder: a drive-letter path stays as it is, leading "." and
// ".." components are folded into the folder, a leading separator goes to the folder's root.
// Separators of the result are all '\' when either input used one, else '/'.
std::string GetPathFrom(const std::string& path, const std::string& folder);
// The path made absolute against the current folder.
std::string GetFullPath(const std::string& path);

// Creates every folder along the path; folders that exist and other failures are passed over.
void MakeDirs(const std::string& path);
// Deletes everything below the folder and the folder itself. Every failure makes the result
// false but the rest is still deleted. Read-only files are kept, so their folders stay too.
// Symbolic links are removed, never entered, the folder itself included. Only the folder's own
// path is a data path: the names below it are taken as the disk lists them.
bool DeleteTree(const std::string& folder);
// Copies a whole file; the target is replaced only once every byte is written.
bool CopyFile(const std::string& from, const std::string& to);
// Copies the folder with everything below it into the target folder, made as needed. Only
// folders and regular files are copied: links and special files are left out, never followed or
// opened. Every failure makes the result false but the rest is still copied. As for DeleteTree,
// only the two given paths are data paths.
bool CopyTree(const std::string& from, const std::string& to);
// Both files can be read and hold the same bytes.
bool SameFileBytes(const std::string& first, const std::string& second);
// True when a search for the path finds a file or folder; a wildcard with a match counts.
bool PathExists(const std::string& path);
// The names in the folder as the system spells them, "." and ".." left out; none when it cannot
// be read. One listing answers for many names where PathExists would list the folder each time.
std::vector<std::string> FolderNames(const std::string& folder);
// Native paths as they stand, not resolved: a file or folder is there; a folder is there.
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);
// The folder of the running program, ending in '/'.
std::string GetProgramFolder();
// Makes sure the shared data folder exists. Here the shared folder belongs to one user, so no
// access is ever widened to other accounts; a missing folder is created private to the user.
bool GrantSharedAccess(const std::string& path);

// The folder of the players' shared data, stored ending in a separator ('\' added when missing).
void SetAppDataFolder(const std::string& path);
std::string GetAppDataFolder();

// Never Windows 9x here.
bool IsWin9x();
} // namespace Lumo
