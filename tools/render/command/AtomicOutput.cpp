// AtomicOutput: a temporary file beside the final name, renamed over it when complete.

#include "tools/render/command/AtomicOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Fills a uniquely named temporary file in the target's folder, syncs it and renames it over the
// target. The helpers come in a Windows and a POSIX set with the same signatures, so the code
// after them needs no platform checks. Create opens the file, Write or an outside writer fills it,
// Close flushes and syncs, Commit renames, and Discard, which the destructor also runs, cleans up.
// The members stream_, made_ and synced_ carry the progress from one call to the next.
constexpr const char* Separators = "/\\:";
int OpenNew(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}
std::FILE* StreamOf(int descriptor) {
    return _fdopen(descriptor, "wb");
}
void CloseDescriptor(int descriptor) {
    _close(descriptor);
}
int ProcessId() {
    return _getpid();
}
bool ProcessGone(int process) {
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        // No process has this id. Any other failure, such as denied access, counts as still
        // running, so the file is kept.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return ended;
}
bool SyncStream(std::FILE* stream) {
    return _commit(_fileno(stream)) == 0;
}
// Windows writes a renamed file through to the disk itself (MOVEFILE_WRITE_THROUGH).
bool SyncByName(const std::string&) {
    return true;
}
// Windows has no call for a whole folder; each rename writes through (MOVEFILE_WRITE_THROUGH).
bool SyncFiles(const std::string&) {
    return true;
}
bool Replace(const std::string& from, const std::string& to, int& cause) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // Negated, so that CannotWrite can tell a Windows code from an errno value.
    cause = -static_cast<int>(GetLastError());
    return false;
}
#else
constexpr const char* Separators = "/";
int OpenNew(const std::string& path) {
    // O_EXCL fails with EEXIST on a name already taken, even by a link. The umask narrows 0666 to
    // the permissions of an ordinary new file.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
std::FILE* StreamOf(int descriptor) {
    return fdopen(descriptor, "wb");
}
void CloseDescriptor(int descriptor) {
    close(descriptor);
}
int ProcessId() {
    return static_cast<int>(getpid());
}
bool ProcessGone(int process) {
    // Signal 0 sends nothing and only checks the id. EPERM means that the process exists under
    // another user, so just ESRCH counts as gone.
    return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}
bool SyncStream(std::FILE* stream) {
    // Covers only what has reached the descriptor, so the stream must be flushed first, as Close
    // does.
    return fsync(fileno(stream)) == 0;
}
// `sync` on `path` opened for reading; errno is the sync's.
bool SyncOpened(const std::string& path, int flags, int (*sync)(int)) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = sync(descriptor) == 0;
    // close may change errno, so the sync's value is kept over it.
    const int cause = errno;
    close(descriptor);
    errno = cause;
    return synced;
}
// For a file that another writer (FFmpeg) filled by its name.
bool SyncByName(const std::string& path) {
    return SyncOpened(path, 0, fsync);
}
bool SyncFiles(const std::string& folder) {
#ifdef __linux__
    return SyncOpened(folder, O_DIRECTORY, syncfs);
#else
    (void)folder;
    sync();
    return true;
#endif
}
bool Replace(const std::string& from, const std::string& to, int& cause) {
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    cause = errno;
    return false;
}
#endif

// Long names are cut in the temporary name, which only has to be unique and recognisable; the cut
// backs off over non-ASCII bytes so that no character is split.
std::string ShortName(const std::string& name) {
    constexpr size_t Longest = 96;
    size_t length = std::min(name.size(), Longest);
    // name[length] is the first byte to be dropped. With a two-byte character in bytes 95 and 96,
    // the length goes from 96 down to 94, where an ASCII byte ends the loop.
    while (length < name.size() && length > 0 && static_cast<unsigned char>(name[length]) >= 0x80) {
        --length;
    }
    return name.substr(0, length);
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The final name and the process of a temporary file's name, ".NAME.PID-N.part".
bool TemporaryName(std::string_view file, std::string_view& name, int& process) {
    constexpr std::string_view Suffix = ".part";
    if (!file.starts_with('.') || !file.ends_with(Suffix)) {
        return false;
    }
    // ".a.png.123-4.part" becomes "a.png.123-4", which gives the name "a.png" and process 123. For
    // a file called just ".part" the count wraps round, substr clips it, and "part" is refused for
    // want of a dot.
    file = file.substr(1, file.size() - 1 - Suffix.size());
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view stamp = file.substr(dot + 1);
    const size_t dash = stamp.find('-');
    const std::string_view pid = stamp.substr(0, dash);
    // At most nine digits keep the id within an int, so stoi below cannot throw.
    if (dash == std::string_view::npos || !AllDigits(pid) || pid.size() > 9 ||
        !AllDigits(stamp.substr(dash + 1))) {
        return false;
    }
    name = file.substr(0, dot);
    process = std::stoi(std::string(pid));
    return !name.empty();
}

} // namespace

void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(std::string_view)>& ownName) {
    std::error_code failure;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? "." : folder, failure)) {
        const std::string file = entry.path().filename().string();
        std::string_view name;
        int process = 0;
        // The name tests come first, so the system is asked about few files. symlink_status does
        // not follow links, so a link with such a name is left alone.
        if (TemporaryName(file, name, process) && ownName(name) && process != ProcessId() &&
            entry.symlink_status(failure).type() == std::filesystem::file_type::regular &&
            ProcessGone(process)) {
            std::filesystem::remove(entry.path(), failure);
        }
    }
}

std::string FolderOf(const std::string& path) {
    // The separator stays in the folder part, so that the two parts joined give the path again:
    // "out/a.png" splits into "out/" and "a.png".
    const size_t split = path.find_last_of(Separators);
    return split == std::string::npos ? "" : path.substr(0, split + 1);
}

bool SyncFolder(const std::string& folder) {
    return SyncFiles(folder.empty() ? "." : folder);
}

std::string CannotWrite(const std::string& path, int cause) {
    std::string reason;
    if (cause > 0) {
        reason = std::strerror(cause);
    } else if (cause < 0) {
        reason = std::system_category().message(-cause); // a Windows error code
    }
    return "cannot write " + path + (reason.empty() ? "" : ": " + reason);
}

AtomicOutput::AtomicOutput(std::string path, Sync sync) : path_(std::move(path)), sync_(sync) {}

AtomicOutput::~AtomicOutput() {
    Discard();
}

bool AtomicOutput::Create(std::string& error) {
    struct stat status {};
    // stat follows links, so a link to a device is also written directly. When it fails, the
    // target is taken for a new regular file.
    if (stat(path_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            error = CannotWrite(path_, EISDIR);
            return false;
        }
        direct_ = !S_ISREG(status.st_mode);
    }
    // made_ stays false here, so Discard closes the stream but does not remove the device.
    if (direct_) {
        stream_ = std::fopen(path_.c_str(), "wb");
        if (stream_ == nullptr) {
            error = CannotWrite(path_, errno);
            return false;
        }
        return true;
    }

    const std::string folder = FolderOf(path_);
    const std::string name = path_.substr(folder.size());
    if (name.empty()) {
        error = CannotWrite(path_, EISDIR);
        return false;
    }
    if (sync_ == Sync::Itself) {
        const std::string shortName = ShortName(name);
        // Compared with the cut name, because that is what the temporary names hold.
        RemoveStaleTemporaries(folder, [&](std::string_view own) { return own == shortName; });
    }
    // Shared by the outputs of the process, so two of them for one name get different temporaries.
    static int counter = 0;
    for (int attempt = 0;; ++attempt) {
        temporary_ = folder + "." + ShortName(name) + "." + std::to_string(ProcessId()) + "-" +
                     std::to_string(++counter) + ".part";
        const int descriptor = OpenNew(temporary_);
        if (descriptor >= 0) {
            // Set before the stream is made, so that Discard removes the file if that fails.
            made_ = true;
            stream_ = StreamOf(descriptor);
            if (stream_ == nullptr) {
                const int cause = errno;
                CloseDescriptor(descriptor);
                error = CannotWrite(path_, cause);
                return false;
            }
            return true;
        }
        // A leftover of an earlier process with the same id can hold the name. The next number is
        // then tried, for 101 attempts at most.
        if (errno != EEXIST || attempt == 100) {
            error = CannotWrite(path_, errno);
            return false;
        }
    }
}

bool AtomicOutput::Write(const void* bytes, size_t count, std::string& error) {
    if (stream_ == nullptr || std::fwrite(bytes, 1, count, stream_) != count) {
        error = CannotWrite(path_, errno);
        return false;
    }
    return true;
}

bool AtomicOutput::Close(std::string& error) {
    if (stream_ == nullptr) {
        return true;
    }
    // Cleared so that a nonzero cause below comes from the flush or the sync.
    errno = 0;
    // A pipe or terminal cannot be synced, and needs no sync.
    const bool syncHere = !direct_ && sync_ == Sync::Itself;
    bool ok = std::fflush(stream_) == 0 && (!syncHere || SyncStream(stream_));
    synced_ = ok && syncHere;
    const int cause = errno;
    // fclose stands first so that it runs even after a failed flush.
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (!ok) {
        error = CannotWrite(path_, cause != 0 ? cause : errno);
    }
    return ok;
}

bool AtomicOutput::Commit(std::string& error) {
    if (!Close(error)) {
        return false;
    }
    if (direct_) {
        return true;
    }
    if (!made_) {
        error = CannotWrite(path_, ENOENT);
        return false;
    }
    // After HandOver another writer has filled the file, so a sync made by Close does not count
    // and the file is synced by its name.
    if (sync_ == Sync::Itself && !synced_ && !SyncByName(temporary_)) {
        error = CannotWrite(path_, errno);
        return false;
    }
    int cause = 0;
    // On failure made_ stays true, so Discard still removes the temporary file.
    if (!Replace(temporary_, path_, cause)) {
        error = CannotWrite(path_, cause);
        return false;
    }
    made_ = false;
    return true;
}

void AtomicOutput::Discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (made_) {
        std::remove(temporary_.c_str());
        made_ = false;
    }
}
