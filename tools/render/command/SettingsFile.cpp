// The renderer's settings file: opening and reading it on Windows and on POSIX systems.

#include "tools/render/command/SettingsFile.h"

#include "fountain/SettingsFailure.h"
#include "fountain/SettingsFile.h"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Feeds a settings file to a SettingsReader in pieces of up to 64 KiB and turns a failure into a
// code with a cause in words. ReadSettingsFile sets up the reader over the caller's settings, runs
// the ReadWithPlatform that was chosen at compile time, and finishes the reader only after that
// has succeeded. Both versions open the file, refuse pipes and devices, and give FeedSettingsFile
// a lambda that reads one piece. They close the file on each path out and fill the error only on
// failure, for SettingsFileErrorText to word.
constexpr size_t ChunkSize = 65536;

// The explainer's copy of the lines' first bytes, when it asks for one.
auto SeeRaw(SettingsRawLines* raw) {
    // The pointer is captured by value and may be null, so both platforms pass the same callable
    // whether or not a copy is wanted.
    return [raw](const uint8_t* bytes, size_t count) {
        if (raw != nullptr) {
            raw->Feed(bytes, count);
        }
    };
}

#ifdef _WIN32

SettingsFileError PlatformError(DWORD code) {
    // If the system has no text for the code, the cause stays empty and the code alone is
    // reported.
    SettingsFileError error{code, {}};
    char* text = nullptr;
    // FormatMessageA allocates the buffer itself and stores its address in text, hence the cast
    // and the LocalFree below. Inserts are ignored because a system message may hold placeholders
    // such as %1 and no arguments are passed for them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length > 0 && text != nullptr) {
        error.Cause.assign(text, length);
        // System messages end in a full stop and a line break; "Access is denied.\r\n" becomes
        // "Access is denied", which fits into a longer line.
        while (!error.Cause.empty() && (error.Cause.back() == '\n' || error.Cause.back() == '\r' ||
                                        error.Cause.back() == ' ' || error.Cause.back() == '.')) {
            error.Cause.pop_back();
        }
    }
    LocalFree(text);
    return error;
}

// The plug-in's calls: read-only, an existing file, reading shared, writing not.
bool ReadWithPlatform(const std::string& path, SettingsReader& reader, SettingsRawLines* raw,
                      SettingsFileError& error) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = PlatformError(GetLastError());
        return false;
    }
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) {
        CloseHandle(file);
        error = {0, type == FILE_TYPE_PIPE
                        ? "not a regular file but a pipe, which may never end"
                        : "not a regular file but a device, which may never end"};
        return false;
    }
    std::vector<uint8_t> buffer(ChunkSize);
    const auto readPiece = [file](uint8_t* bytes, size_t capacity, size_t& count) {
        DWORD got = 0;
        const BOOL read = ReadFile(file, bytes, static_cast<DWORD>(capacity), &got, nullptr);
        // At the end of the file ReadFile succeeds with no bytes, so the end is a count of 0 and
        // not a failure.
        count = got;
        return read != FALSE;
    };
    bool ok = FeedSettingsFile(reader, buffer.data(), ChunkSize, readPiece, SeeRaw(raw));
    if (!ok) {
        // A failed read returns at once, so the platform's code is still the read's.
        error = PlatformError(GetLastError());
    }
    // The handle is closed whatever the outcome, since CloseHandle stands first in the condition.
    // A failed close counts only after a good read, so it does not replace the read's error.
    if (!CloseHandle(file) && ok) {
        error = PlatformError(GetLastError());
        ok = false;
    }
    return ok;
}

#else

// Looks only at the part before the last slash: "a/b.ini" asks about "a". A bare name lies in the
// current directory, taken as present, and "/b.ini" needs "/" spelled out because the part before
// its slash is empty.
bool DirectoryOfExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    struct stat status {};
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

uint32_t WindowsErrorCode(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        // ENOENT is the same for a missing file and a missing directory, so the directory is
        // looked up to tell 2 from 3.
        return DirectoryOfExists(path) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    case EBUSY:
    case ETXTBSY:
        return 32;
    case EIO:
        return 30;
    default:
        return 31;
    }
}

// The errno value comes in by copy: the stat behind WindowsErrorCode may change errno before
// strerror is called.
SettingsFileError PlatformError(int error, const std::string& path) {
    return {WindowsErrorCode(error, path), std::strerror(error)};
}

// Called only for a mode that is neither a regular file nor a directory.
const char* KindOf(mode_t mode) {
    return S_ISFIFO(mode)   ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "something else";
}

bool ReadWithPlatform(const std::string& path, SettingsReader& reader, SettingsRawLines* raw,
                      SettingsFileError& error) {
    // Not blocking: a FIFO with no writer would wait for one here.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        error = PlatformError(errno, path);
        return false;
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer is for the very file that is
    // read even if the path is replaced meanwhile.
    if (fstat(file, &status) != 0) {
        // The error is taken before close, which may overwrite errno.
        error = PlatformError(errno, path);
        close(file);
        return false;
    }
    // A directory is let through on purpose: it opens for reading, but its first read fails with
    // EISDIR, which becomes code 5 with the platform's words.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        close(file);
        error = {0, std::string("not a regular file but ") + KindOf(status.st_mode) +
                        ", which may never end"};
        return false;
    }
    std::vector<uint8_t> buffer(ChunkSize);
    const auto readPiece = [&](uint8_t* bytes, size_t capacity, size_t& count) {
        for (;;) {
            const ssize_t got = read(file, bytes, capacity);
            if (got >= 0) {
                count = static_cast<size_t>(got);
                return true;
            }
            // A signal can break off a read before it has delivered anything (EINTR); nothing is
            // lost, so the same read is tried again. Other errors are recorded here, while errno
            // is still the read's.
            if (errno != EINTR) {
                error = PlatformError(errno, path);
                return false;
            }
        }
    };
    bool ok = FeedSettingsFile(reader, buffer.data(), ChunkSize, readPiece, SeeRaw(raw));
    // As on Windows, close comes first in the condition so that it runs after a failed read too,
    // whose error is then kept.
    if (close(file) != 0 && ok) {
        error = PlatformError(errno, path);
        ok = false;
    }
    return ok;
}

#endif

} // namespace

std::string SettingsFileErrorText(const SettingsFileError& error) {
    if (error.Code == 0) {
        return error.Cause;
    }
    const std::string message = SettingsFailureMessage(error.Code);
    // A message with a digit in it is taken to be one that only quotes the code, so the cause is
    // added; one without digits already says what happened and stands alone.
    const bool numbered = message.find_first_of("0123456789") != std::string::npos;
    return numbered && !error.Cause.empty() ? message + ": " + error.Cause : message;
}

bool ReadSettingsFile(const std::string& path, Settings& settings, SettingsLineDetails* details,
                      SettingsFileError& error, SettingsRawLines* raw) {
    SettingsReader reader(settings, details);
    if (!ReadWithPlatform(path, reader, raw, error)) {
        return false;
    }
    // Reached only when the whole file was read. After a failure the settings may already hold
    // lines from earlier pieces, so a caller cannot take them as unchanged.
    reader.Finish();
    return true;
}
