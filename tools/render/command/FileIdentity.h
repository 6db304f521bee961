#pragma once

// FileIdentity: which file a name leads to, so that two names of one file are told apart from two
// files.

#include <cstdint>
#include <optional>
#include <string>

// The device and the file on it (the inode; on Windows the volume and the file index).
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t File = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file that `path` leads to, links followed; empty when there is none (or it cannot be
// asked).
std::optional<FileIdentity> IdentityOf(const std::string& path);
