// The renderer's settings file: opening and reading it on Windows and on POSIX systems.

#include "tools/render/SettingsFile.h"

#include "fountain/SettingsFile.h"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads a settings file piece by piece through the platform's own calls and reports failures as
// Windows error codes on every system. ReadSettingsFile builds the parser and passes it to the
// ReadWithPlatform of the build, whose readPiece callback fills one shared buffer for
// FeedSettingsFile. The same bytes can go to a raw collector on the way. The parser is finished
// only after the whole file was read and closed without error.
constexpr size_t ChunkSize = 65536;

// The explainer's copy of the lines' first bytes, when it asks for one.
auto SeeRaw(SettingsRawLines* raw) {
    return [raw](const uint8_t* bytes, size_t count) {
        if (raw != nullptr) {
            raw->Feed(bytes, count);
        }
    };
}

#ifdef _WIN32

// The plug-in's calls: read-only, an existing file, reading shared, writing not.
bool ReadWithPlatform(const std::string& path, SettingsReader& reader, SettingsRawLines* raw,
                      uint32_t& errorCode) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errorCode = GetLastError();
        return false;
    }
    std::vector<uint8_t> buffer(ChunkSize);
    const auto readPiece = [file](uint8_t* bytes, size_t capacity, size_t& count) {
        DWORD got = 0;
        const BOOL read = ReadFile(file, bytes, static_cast<DWORD>(capacity), &got, nullptr);
        count = got;
        return read != FALSE;
    };
    // The handle is closed below whether or not this succeeds, and a close error counts only if
    // reading went well, so the first cause is the one reported.
    bool ok = FeedSettingsFile(reader, buffer.data(), ChunkSize, readPiece, SeeRaw(raw));
    if (!ok) {
        // A failed read returns at once, so the platform's code is still the read's.
        errorCode = GetLastError();
    }
    if (!CloseHandle(file) && ok) {
        errorCode = GetLastError();
        ok = false;
    }
    return ok;
}

#else

// Tells a missing file from a missing directory, as ENOENT covers both. For a/b.txt it looks at a,
// for /b.txt at the root, and a bare name counts as being in an existing directory.
bool DirectoryOfExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    struct stat status {};
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Takes the errno value as an argument, so the stat call made for ENOENT cannot disturb the
// choice.
uint32_t WindowsErrorCode(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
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

bool ReadWithPlatform(const std::string& path, SettingsReader& reader, SettingsRawLines* raw,
                      uint32_t& errorCode) {
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) {
        errorCode = WindowsErrorCode(errno, path);
        return false;
    }
    std::vector<uint8_t> buffer(ChunkSize);
    // A read broken off by a signal (EINTR) is tried again. Zero bytes count as success and mark
    // the end of the file. A directory can be opened read-only but fails here with EISDIR, which
    // becomes 5.
    const auto readPiece = [&](uint8_t* bytes, size_t capacity, size_t& count) {
        for (;;) {
            const ssize_t got = read(file, bytes, capacity);
            if (got >= 0) {
                count = static_cast<size_t>(got);
                return true;
            }
            if (errno != EINTR) {
                errorCode = WindowsErrorCode(errno, path);
                return false;
            }
        }
    };
    bool ok = FeedSettingsFile(reader, buffer.data(), ChunkSize, readPiece, SeeRaw(raw));
    // The descriptor is closed in either case, but a close error must not replace the code that
    // readPiece has already set.
    if (close(file) != 0 && ok) {
        errorCode = WindowsErrorCode(errno, path);
        ok = false;
    }
    return ok;
}

#endif

} // namespace

bool ReadSettingsFile(const std::string& path, Settings& settings, SettingsLineDetails* details,
                      uint32_t& errorCode, SettingsRawLines* raw) {
    SettingsReader reader(settings, details);
    if (!ReadWithPlatform(path, reader, raw, errorCode)) {
        return false;
    }
    // Reached only after a complete read. After a failure, `settings` may already hold the lines
    // that ended before it, so callers should not go on with them.
    reader.Finish();
    return true;
}
