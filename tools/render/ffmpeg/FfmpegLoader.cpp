// LoadFfmpegModule: finds the module from /proc/self/exe and opens it with the dynamic loader.

#include "tools/render/ffmpeg/FfmpegLoader.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <unistd.h>

// Defined only where the module's code is linked into the program itself.
extern "C" __attribute__((weak)) const FfmpegModule* GlowmoteFfmpegModule();

namespace {

constexpr const char* ModuleName = "glowmote-render-ffmpeg.so";

struct Loaded {
    const FfmpegModule* Module = nullptr;
    std::string Error;
};

// The folder of the running program, never the current folder or the environment: a module put
// there by someone else is never run.
bool ProgramFolder(std::string& folder, std::string& error) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        error = std::string("cannot find the program's own folder: /proc/self/exe: ") +
                (length < 0 ? std::strerror(errno) : "too long");
        return false;
    }
    folder.assign(path, static_cast<size_t>(length));
    folder.erase(folder.rfind('/'));
    return true;
}

// `relative` (to `folder`) with its leading "../" taken off the folder.
std::string Below(std::string folder, std::string_view relative) {
    while (relative.starts_with("../")) {
        const size_t slash = folder.rfind('/');
        folder.erase(slash == std::string::npos ? 0 : slash);
        relative.remove_prefix(3);
    }
    return folder + "/" + std::string(relative);
}

Loaded Open() {
    Loaded loaded;
    if (GlowmoteFfmpegModule) {
        loaded.Module = GlowmoteFfmpegModule();
        return loaded;
    }
    std::string folder;
    if (!ProgramFolder(folder, loaded.Error)) {
        return loaded;
    }
    // The build tree has it beside the program; an installed program finds it under the same
    // prefix. Where neither has it, the installed place is the one reported.
    std::string path = folder + "/" + ModuleName;
    if (access(path.c_str(), F_OK) != 0) {
        path = Below(folder, GLOWMOTE_FFMPEG_MODULE_FROM_BIN "/") + ModuleName;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = handle ? reinterpret_cast<const FfmpegModule* (*)()>(
                                    dlsym(handle, GLOWMOTE_FFMPEG_MODULE_ENTRY))
                              : nullptr;
    if (!entry) {
        const char* reason = dlerror();
        loaded.Error = reason ? reason : path + ": cannot be opened";
        if (handle) {
            dlclose(handle);
        }
        return loaded;
    }
    const FfmpegModule* module = entry();
    if (!module || module->Version != FfmpegModuleVersion) {
        loaded.Error = path + ": from another build of glowmote-render (interface " +
                       std::to_string(module ? module->Version : 0) + ", this program's " +
                       std::to_string(FfmpegModuleVersion) + ")";
        dlclose(handle);
        return loaded;
    }
    loaded.Module = module;
    return loaded;
}

} // namespace

const FfmpegModule* LoadFfmpegModule(std::string& error) {
    static const Loaded loaded = Open();
    if (!loaded.Module) {
        error = "FFmpeg's module cannot be loaded: " + loaded.Error;
    }
    return loaded.Module;
}
