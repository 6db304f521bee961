#pragma once

// AtomicOutput: a file that appears whole under its name, or not at all.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Written under a temporary name in the final name's folder, and renamed over the final name only
// once complete and flushed, so that until then an earlier file of that name stays as it was and a
// failed or interrupted run leaves nothing half-written. The rename replaces a link at the final
// name rather than writing through it. Dropped before Commit, the temporary file is removed.
//
// A final name that is a device, a pipe or a socket (/dev/null, /dev/stdout) has nothing that
// could be replaced whole: it is written directly.
class AtomicOutput {
  public:
    // Who brings the file to the disk before it takes its name: the output itself, or the caller
    // of Commit, for many files in one folder at once (SyncFolder).
    enum class Sync { Itself, ByCaller };
    explicit AtomicOutput(std::string path, Sync sync = Sync::Itself);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // Makes the temporary file (a new one, never an existing file), open for writing. An output
    // that syncs itself first removes the temporaries of its name that a killed run left there.
    bool Create(std::string& error);
    std::FILE* Stream() const { return stream_; }
    // Where the bytes go until Commit, for a writer that opens the file by name itself.
    const std::string& WritingPath() const { return direct_ ? path_ : temporary_; }
    const std::string& Path() const { return path_; }

    bool Write(const void* bytes, size_t count, std::string& error);
    // Flushes and closes the stream; the file stays under its temporary name.
    bool Close(std::string& error);
    // Closes the stream for a writer that fills the file by its WritingPath itself.
    bool HandOver(std::string& error) {
        const bool closed = Close(error);
        synced_ = false;
        return closed;
    }
    // Closes the stream if it is still open, brings the file to the disk and puts it under the
    // final name.
    bool Commit(std::string& error);
    // Removes the temporary file (an earlier file of the final name is untouched).
    void Discard();

  private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool direct_ = false;
    bool synced_ = false;
    Sync sync_;
    bool made_ = false; // the temporary file exists and is ours to remove
};

// Removes from `folder` the temporary files (".NAME.PID-N.part") of the final names that `ownName`
// takes whose process no longer exists, as a run killed by SIGKILL leaves them; those of a
// running process and of other names stay. Failures are passed over: they cost only disk space.
void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(std::string_view)>& ownName);

// The folder part of a path, up to and including its last separator; empty when it has none.
std::string FolderOf(const std::string& path);

// Brings every file written in `folder`'s file system to the disk, at once (one call in place of
// one per file, where the system has it). False with errno when it fails.
bool SyncFolder(const std::string& folder);

// "cannot write PATH: reason", the renderer's line for an output that cannot be written.
// `cause`: an errno value, or the negated Windows error code.
std::string CannotWrite(const std::string& path, int cause);
