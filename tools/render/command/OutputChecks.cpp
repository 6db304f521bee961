// The checks of a run's outputs against the file system and against its inputs.

#include "tools/render/command/OutputChecks.h"

#include "tools/render/command/AtomicOutput.h"
#include "tools/render/command/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Refuses a run whose outputs cannot be written or would land on an input or on one another.
// CheckOutputs first lists the named inputs with their file identities, then goes through the
// output rows in order and stops at the first fault. The frame folder is handed to
// CheckFrameFolder; the other outputs are tested in place, against the inputs and against the
// outputs accepted before them. Files are matched by identity rather than by spelling, so a second
// path to the same file is caught. An input holds its path by reference, so the options' strings
// must outlive the list.
struct Input {
    std::string_view Option;
    const std::string& Path;
    std::optional<FileIdentity> Identity;
};

// An empty result from FolderOf means the path has no folder part; "." then stands for the current
// folder, so that stat and IdentityOf get a path that exists.
std::string Folder(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? "." : folder;
}

// Whether the folder takes new files. Windows answers this only when a file is made in it.
int WritableFolder(const std::string& folder) {
    // The result is 0 or an errno value, so a caller can test it and put it into its message in
    // one step.
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    }
#ifndef _WIN32
    // Making an entry in a folder takes search permission as well as write permission, so both are
    // asked for.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return errno;
    }
#endif
    return 0;
}

std::string SameAsInput(std::string_view option, const std::string& path, const Input& input) {
    return "the output " + path + " (" + std::string(option) + ") is the input " + input.Path +
           " (" + std::string(input.Option) + "): nothing is read or written";
}

// --out DIR: DIR, or the nearest folder above it that exists, takes new entries.
bool CheckFrameFolder(const std::string& directory, const std::vector<Input>& inputs,
                      std::string& error, OutputCheck& fault) {
    // Set first because every failure below except a clash with an input is of this kind. It stays
    // set on success too, so the return value alone tells whether there is a fault.
    fault = OutputCheck::Unwritable;
    std::error_code failure;
    const std::filesystem::path folder(directory);
    if (std::filesystem::exists(folder, failure)) {
        if (!std::filesystem::is_directory(folder, failure)) {
            error = "cannot make directory " + directory + ": a file of that name is in the way";
            return false;
        }
        if (const int cause = WritableFolder(directory)) {
            error = CannotWrite(directory, cause);
            return false;
        }
        // A frame name that leads to an input would replace it or, at the end, remove it.
        for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
            const std::string name = entry.path().filename().string();
            if (!IsFrameFileName(name)) {
                continue;
            }
            const std::optional<FileIdentity> identity = IdentityOf(entry.path().string());
            for (const Input& input : inputs) {
                // Two empty optionals compare equal, so without the first test an entry and an
                // input that both lack an identity would count as one file.
                if (identity && identity == input.Identity) {
                    fault = OutputCheck::SameFile;
                    error = SameAsInput("--out", entry.path().string(), input);
                    return false;
                }
            }
        }
        // A folder that cannot be opened gives an end iterator, so the loop above is passed over
        // and the cause is still here to report.
        if (failure) {
            error = "cannot list directory " + directory + ": " + failure.message();
            return false;
        }
        return true;
    }
    // For "a/b/c" where only "a" exists, this tries "a/b", then stops at "a". A relative path with
    // no existing part ends up empty, which is taken as the current folder below.
    std::filesystem::path above = folder.parent_path();
    while (!above.empty() && !std::filesystem::exists(above, failure)) {
        above = above.parent_path();
    }
    const int cause = WritableFolder(above.empty() ? "." : above.string());
    if (cause != 0) {
        error = "cannot make directory " + directory + ": " + std::strerror(cause);
        return false;
    }
    return true;
}

} // namespace

bool IsFrameFileName(std::string_view name) {
    constexpr std::string_view Prefix = "frame-", Suffix = ".png";
    constexpr size_t LeastDigits = 5;
    // The shortest name is 6 + 5 + 4 = 15 characters, as in "frame-00001.png". Without the length
    // test "frame-.png" would pass, since all_of is true for an empty range.
    if (name.size() < Prefix.size() + LeastDigits + Suffix.size() || !name.starts_with(Prefix) ||
        !name.ends_with(Suffix)) {
        return false;
    }
    return std::all_of(name.begin() + Prefix.size(), name.end() - Suffix.size(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

OutputCheck CheckOutputs(const RenderOptions& options, std::string& error) {
    std::vector<Input> inputs;
    // The video's pictures and font are inputs too (a colour is no file).
    static const std::string noFile;
    // Both choices are const strings that outlive the inputs list, so this binds to one of them
    // without a copy and the reference kept in Input stays valid.
    const std::string& background = options.BackgroundColour ? noFile : options.Background;
    for (const auto& [option, path] :
         {std::pair<std::string_view, const std::string&>{"--audio", options.AudioPath},
          {"--settings", options.SettingsPath},
          {"--background", background},
          {"--cover", options.CoverPath},
          {"--font", options.FontPath}}) {
        if (!path.empty()) {
            // An input without an identity is still listed, but it can match no output.
            inputs.push_back({option, path, IdentityOf(path)});
        }
    }
    // Where each named file goes: its folder and its name in it.
    struct Target {
        std::string_view Option;
        const std::string* Path;
        std::optional<FileIdentity> Folder;
        std::string Name;
    };
    std::vector<Target> targets;
    for (const OptionRow* row : OutputRows()) {
        const OptionRow& output = *row;
        // The row's Text is a pointer to a member: it picks the string in the options that belongs
        // to this output.
        const std::string& path = options.*output.Text;
        if (path.empty() || (output.Output == OutputKind::Trace && path == "-")) {
            continue;
        }
        if (output.Output == OutputKind::Frames) {
            OutputCheck fault = OutputCheck::Fine;
            if (!CheckFrameFolder(path, inputs, error, fault)) {
                return fault;
            }
            continue;
        }
        struct stat status {};
        // A missing file is the usual case and no fault. stat follows links, so a link to a folder
        // is refused as a folder.
        const bool exists = stat(path.c_str(), &status) == 0;
        if (exists && S_ISDIR(status.st_mode)) {
            error = CannotWrite(path, EISDIR);
            return OutputCheck::Unwritable;
        }
        // A device or a pipe is written as it is, and reading or writing it harms no file.
        if (exists && !S_ISREG(status.st_mode)) {
            continue;
        }
        if (const int cause = WritableFolder(Folder(path))) {
            error = CannotWrite(path, cause);
            return OutputCheck::Unwritable;
        }
#ifndef _WIN32
        // The new file would replace a read-only one, which is as good as overwriting it.
        if (exists && access(path.c_str(), W_OK) != 0) {
            error = CannotWrite(path, errno);
            return OutputCheck::Unwritable;
        }
#endif
        // Empty for a file that is not there yet, which therefore cannot be an input.
        const std::optional<FileIdentity> identity = IdentityOf(path);
        for (const Input& input : inputs) {
            if (identity && identity == input.Identity) {
                error = SameAsInput(output.Name, path, input);
                return OutputCheck::SameFile;
            }
        }
        Target target{output.Name, &path, IdentityOf(Folder(path)),
                      path.substr(FolderOf(path).size())};
        for (const Target& other : targets) {
            // Existing files clash by identity. Files still to be made have none, so they clash
            // when their folders are the same and their names are equal: "out/a.txt" and
            // "./out/a.txt" are caught before either exists.
            if ((identity && identity == IdentityOf(*other.Path)) ||
                (target.Folder && target.Folder == other.Folder && target.Name == other.Name)) {
                error = std::string(other.Option) + " " + *other.Path + " and " +
                        std::string(output.Name) + " " + path +
                        " name the same file: give each output a file of its own";
                return OutputCheck::SameFile;
            }
        }
        targets.push_back(std::move(target));
    }
    return OutputCheck::Fine;
}
