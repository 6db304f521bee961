// LoadFfmpegModule: finds the module from /proc/self/exe and opens it with the dynamic loader.

#include "tools/render/ffmpeg/FfmpegLoader.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Reads `count` bytes at `offset`, all of them or false.
bool ReadAt(int descriptor, void* bytes, size_t count, off_t offset) {
    return pread(descriptor, bytes, count, offset) == static_cast<ssize_t>(count);
}

// Whether `path` is a module the dynamic loader can map whole: a regular file (a pipe would hang
// dlopen), an ELF shared object of this program's class whose program headers and loadable
// segments lie within it (dlopen maps a cut one, and the program ends by SIGBUS where it reads
// past the end). Empty, or the reason it is not.
std::string ModuleFault(const std::string& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return std::strerror(errno);
    }
    struct Closer {
        int Descriptor;
        ~Closer() { close(Descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    const auto size = static_cast<uint64_t>(status.st_size);
    ElfW(Ehdr) header{};
    if (!ReadAt(descriptor, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "not an ELF file";
    }
    const unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    if (header.e_ident[EI_CLASS] != ownClass || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return "not a shared object for this program";
    }
    const uint64_t tableEnd =
        static_cast<uint64_t>(header.e_phoff) + uint64_t{header.e_phnum} * header.e_phentsize;
    if (header.e_phnum == 0 || tableEnd > size) {
        return "cut short: its program headers lie past its end";
    }
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!ReadAt(descriptor, segments.data(), segments.size() * sizeof(ElfW(Phdr)),
                static_cast<off_t>(header.e_phoff))) {
        return "cut short: its program headers cannot be read";
    }
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
            return "cut short: a loadable segment lies past its end (" + std::to_string(size) +
                   " bytes)";
        }
    }
    return {};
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
    if (const std::string fault = ModuleFault(path); !fault.empty()) {
        loaded.Error = path + ": " + fault;
        return loaded;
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
