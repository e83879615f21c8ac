#include "settings/IniProfile.h"

#include "posix/FileBytes.h"
#include "posix/ReadFile.h"
#include "posix/ReplaceFile.h"
#include "settings/IniText.h"

#include <vector>

namespace {

constexpr size_t kCopyBuffer = 64 * 1024;

// The writers' lock files of settings files are named "settings-…".
constexpr std::string_view kWriterLockPrefix = "settings";

// The bytes of an open file, read from where it stands; a read error as soon
// as more than `limit` bytes have come, so that a file that grows is never
// read further.
TIniLineReader::TRead ReadAtMost(int fd, uint64_t limit) {
    return [fd, limit, taken = uint64_t{0}](char* buffer, size_t size) mutable -> long {
        const long r = ReadSome(fd, buffer, size);
        if (r > 0) {
            taken += static_cast<uint64_t>(r);
            if (taken > limit)
                return -1;
        }
        return r;
    };
}

} // namespace

std::string GetProfileString(const TSettingsLocation& file, std::string_view section,
                             std::string_view key) {
    if (TrimIni(section).empty() || TrimIni(key).empty())
        return {};
    uint64_t size = 0;
    const TDescriptor fd = OpenForRead(file.Path, file.User, kProfileMaxSize, size);
    if (!fd.Valid())
        return {};
    TIniLineReader lines(ReadAtMost(fd.Get(), kProfileMaxSize));
    return FindIniValue(lines, section, key);
}

bool WriteProfileString(const TSettingsLocation& file, std::string_view section,
                        std::string_view key, std::string_view value) {
    if (!ValidIniWrite(section, key, value))
        return false;
    // The new text: the old one up to the edit, the edit, the rest.
    const TWriterTurns turns{file.LockFolder.get(), kWriterLockPrefix};
    return ReplaceFile(
        file.Path, file.User, turns, kProfileMaxSize, [&](int old, uint64_t size, int temp) {
            TIniEdit edit;
            if (old < 0) {
                TIniLineReader none(std::string_view{});
                return PlanIniWrite(none, 0, section, key, value, edit) &&
                       WriteAll(temp, edit.Insert.data(), edit.Insert.size());
            }
            TIniLineReader lines(ReadAtMost(old, kProfileMaxSize));
            if (!PlanIniWrite(lines, size, section, key, value, edit))
                return false;
            std::vector<char> buffer(kCopyBuffer);
            return CopyRange(old, temp, 0, edit.At, buffer) &&
                   WriteAll(temp, edit.Insert.data(), edit.Insert.size()) &&
                   CopyRest(old, temp, edit.At + edit.Remove, kProfileMaxSize, buffer);
        });
}
