// The host program's name, from its executable's path, as the plug-in's boxes show it.

#include "plugin/HostName.h"

#include <windows.h>

#include <vector>

std::wstring ProgramNameFromPath(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find(L'.'));
    std::wstring result(name);
    if (result.size() > 1) {
        CharLowerBuffW(result.data() + 1, static_cast<DWORD>(result.size() - 1));
    }
    return result;
}

std::wstring HostProgramName() {
    // Grow the buffer until the whole path fits: a cut path would name another program.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < buffer.size()) {
            return ProgramNameFromPath(std::wstring_view(buffer.data(), length));
        }
        if (buffer.size() >= 32768) {
            return std::wstring();
        }
        buffer.resize(buffer.size() * 2);
    }
}
