// The plug-in's settings file: finding glowmote.txt beside the host's executable and reading it.

#include "plugin/SettingsFile.h"

#include "fountain/SettingsFailure.h"
#include "fountain/SettingsFile.h"

#include <windows.h>

#include <vector>

namespace {

constexpr DWORD ReadPieceSize = 4096;
// Enough for any path the platform can give, \\?\ forms included.
constexpr DWORD LongestModulePath = 65536;

bool Fail(SettingsLoadFailure& failure, DWORD code, const std::wstring& path) noexcept {
    failure.Code = code;
    try {
        const std::string message = SettingsFailureMessage(code);
        failure.Message.assign(message.begin(), message.end());
        failure.Path = path;
    } catch (...) {
        // Out of memory: the code still tells what happened.
    }
    return false;
}

// The full path of the process's executable, never cut short: a cut path would name another
// folder. Fails with the platform's code.
bool HostPath(std::wstring& path, DWORD& errorCode) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            errorCode = GetLastError();
            return false;
        }
        if (length < size) {
            path.assign(buffer.data(), length);
            return true;
        }
        if (size >= LongestModulePath) {
            errorCode = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        buffer.resize(size * 2);
    }
}

} // namespace

std::wstring DirectoryPart(std::wstring_view path) {
    const size_t backslash = path.rfind(L'\\');
    return std::wstring(backslash == std::wstring_view::npos ? std::wstring_view()
                                                             : path.substr(0, backslash + 1));
}

std::wstring SettingsPathFor(std::wstring_view hostPath) {
    return DirectoryPart(hostPath) + L"Plugins\\glowmote.txt";
}

bool ReadSettingsFile(const std::wstring& path, Settings& settings,
                      SettingsLoadFailure& failure) noexcept {
    // The platform's path limit holds whatever the host's long-path support: a longer path fails
    // as the platform's file calls fail for it.
    if (path.size() >= MAX_PATH) {
        return Fail(failure, ERROR_FILENAME_EXCED_RANGE, path);
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(failure, GetLastError(), path);
    }

    SettingsReader reader(settings);
    uint8_t piece[ReadPieceSize];
    const auto readPiece = [file](uint8_t* buffer, size_t capacity, size_t& count) {
        DWORD got = 0;
        const bool read = ReadFile(file, buffer, static_cast<DWORD>(capacity), &got, nullptr);
        count = got;
        return read;
    };
    // A failed read returns at once, so the platform's code is still the read's.
    if (!FeedSettingsFile(reader, piece, ReadPieceSize, readPiece, [](const uint8_t*, size_t) {})) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        return Fail(failure, code, path);
    }
    reader.Finish();
    if (!CloseHandle(file)) {
        return Fail(failure, GetLastError(), path);
    }
    return true;
}

bool LoadSettings(Settings& settings, SettingsLoadFailure& failure) noexcept {
    try {
        std::wstring hostPath;
        DWORD code = ERROR_SUCCESS;
        if (!HostPath(hostPath, code)) {
            return Fail(failure, code, std::wstring());
        }
        return ReadSettingsFile(SettingsPathFor(hostPath), settings, failure);
    } catch (...) {
        // Only building the path can throw, when memory runs out.
        return Fail(failure, ERROR_NOT_ENOUGH_MEMORY, std::wstring());
    }
}
