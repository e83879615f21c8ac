#pragma once
// Reads and writes through a path with the safe-file layer, as the settings
// store makes them, for tests that look at where they land. A "file" here is
// any content: the layer knows nothing of INI text.

#include "posix/FileBytes.h"
#include "posix/OwnFolder.h"
#include "posix/ReadFile.h"
#include "posix/ReplaceFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

// What the tests let a file grow to.
inline constexpr uint64_t kProbeMaxSize = 1024 * 1024;
// The first part of the probes' writers' lock names.
inline constexpr std::string_view kProbeLockPrefix = "probe";

// The bytes of the file the path leads to, or nothing when the layer refuses
// to open it (or it is missing).
inline std::optional<std::string> ReadThrough(const std::filesystem::path& path,
                                              uint64_t maxSize = kProbeMaxSize) {
    uint64_t size = 0;
    const TDescriptor fd = OpenForRead(path, ::geteuid(), maxSize, size);
    if (!fd.Valid())
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (long n; (n = ReadSome(fd.Get(), buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
}

// Replaces the file the path leads to with `content`; false when refused.
// The writers take turns in `lockFolder` when it is the user's private
// folder (held as the program holds its runtime folder).
inline bool WriteThrough(const std::filesystem::path& path, const std::string& content,
                         const std::filesystem::path& lockFolder = {},
                         uint64_t maxSize = kProbeMaxSize, TCleanupWork* cleanup = nullptr) {
    const THeldFolder held = lockFolder.empty()
                                 ? THeldFolder()
                                 : OpenOwnFolder(lockFolder, TMissing::Refuse, ::geteuid());
    const TWriterTurns turns{held.Valid() ? &held : nullptr, kProbeLockPrefix};
    return ReplaceFile(
        path, ::geteuid(), turns, maxSize,
        [&](int, uint64_t, int temp) { return WriteAll(temp, content.data(), content.size()); },
        cleanup);
}
