#include "settings/IniProfile.h"

#include "settings/IniText.h"
#include "settings/ProfileFile.h"

#include <cerrno>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The bytes of an open file, read from where it stands.
TIniLineReader::TRead ReadFrom(int fd) {
    return [fd](char* buffer, size_t size) -> long {
        for (;;) {
            const ssize_t r = ::read(fd, buffer, size);
            if (r < 0 && errno == EINTR)
                continue;
            return static_cast<long>(r);
        }
    };
}

} // namespace

std::string GetProfileString(const fs::path& path, std::string_view section, std::string_view key) {
    if (TrimIni(section).empty() || TrimIni(key).empty())
        return {};
    struct Closer {
        int Fd;
        ~Closer() {
            if (Fd >= 0)
                ::close(Fd);
        }
    } file{OpenProfileForRead(path)};
    if (file.Fd < 0)
        return {};
    TIniLineReader lines(ReadFrom(file.Fd));
    return FindIniValue(lines, section, key);
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (!ValidIniWrite(section, key, value))
        return false;
    return ReplaceProfile(file, [&](int old, uint64_t size, TIniEdit& edit) {
        if (old < 0) {
            TIniLineReader none(std::string_view{});
            return PlanIniWrite(none, 0, section, key, value, edit);
        }
        TIniLineReader lines(ReadFrom(old));
        return PlanIniWrite(lines, size, section, key, value, edit);
    });
}
