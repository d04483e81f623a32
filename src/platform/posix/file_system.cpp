#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/code_page_api.h"

namespace platform {
namespace {

std::string Cp936ToUtf8(const std::string& text) {
    return ConvertCodePage(text, 936, 65001);
}

}  // namespace

bool FolderPathFromUtf8(const std::string& utf8, std::string* path) {
    // The engine's native file functions read "\" as "/"; such a folder would be another.
    if (utf8.empty() || utf8.find('\\') != std::string::npos)
        return false;
    *path = utf8;
    return true;
}

bool FileNameForSystem(const std::string& cp936, std::string* name) {
    std::string utf8 = Cp936ToUtf8(cp936);
    // A byte that did not decode could have let a "/" or "\" of its own through.
    if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.find_first_of("/\\:") != std::string::npos ||
        utf8.find('\0') != std::string::npos)
        return false;
    *name = utf8;
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string PathForDisplay(const std::string& path) {
    return path;
}

bool MakeFolders(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathTaken(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

RenameStatus RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameStatus::kOk;
    if (errno == EEXIST)
        return RenameStatus::kExists;
    if (errno != EINVAL && errno != ENOSYS)
        return RenameStatus::kFailed;
    // A file system without that kind of rename: a hard link fails as well when the name is
    // taken, so nothing there is ever replaced.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? RenameStatus::kExists : RenameStatus::kFailed;
    unlink(from.c_str());
    return RenameStatus::kOk;
}

bool ReadInputFile(const std::string& utf8Path, std::string* content) {
    FILE* f = utf8Path == "-" ? stdin : std::fopen(utf8Path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content->append(buffer, n);
    bool ok = !std::ferror(f);
    if (f != stdin)
        std::fclose(f);
    return ok;
}

}  // namespace platform
