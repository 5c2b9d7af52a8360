#pragma once
// For the POSIX implementations of the file seams only: creating the pass's own files in
// a folder, unnamed where the file system allows it.

#include <sys/types.h>

#include <string>

namespace dedup::posix {

// Opens a new file in folder (ending in its delimiter) with extra open flags (O_WRONLY or
// O_RDWR) and the permission bits mode, less the umask. Unnamed (O_TMPFILE) when the file system
// allows it, so that nothing is left behind whatever happens to the process, and name is then
// empty; otherwise a hidden
// ".nembrel-<random><suffix>" whose path goes to name. Returns the descriptor, or -1 with
// errno set. The process then ignores SIGXFSZ, so that a file-size limit fails the
// writes instead of killing the process.
int CreateOwnFile(const std::string& folder, int flags, const char* suffix, std::string& name,
                  mode_t mode = 0666);

// Gives the unnamed file fd a hidden name in folder, for a rename; returns it, or "" with
// errno set.
std::string NameUnnamedFile(int fd, const std::string& folder, const char* suffix);

// True when path (a folder, or a file) is marked append-only or immutable (chattr +a,
// +i): a file can then be added to the folder but never renamed over an entry or taken
// away, nor the file replaced. False where the file system keeps no such marks.
bool RefusesRenames(const std::string& path);

// The path of the file that path leads to: path itself, unless its last part is a
// symbolic link, which is then followed (and the link it leads to, and so on), a relative
// target taken from the folder of the link that holds it. A dangling link leads to the file
// it names, which may not be there (or its folder either). The folders on the way are left
// to the system, which follows their links itself. Returns "" with errno ELOOP after as many
// links as the system follows in one path (a loop), and with EACCES for a link another user
// put in a sticky folder that everyone may write to (/tmp), unless it is the folder owner's:
// as the kernel's protected_symlinks, so that nobody can lead another user's output onto a
// file of theirs.
std::string FileLedTo(const std::string& path);

// Flushes the folder's entry list to disk, so that a rename in it survives a crash.
void SyncFolder(const std::string& folder);

}  // namespace dedup::posix
