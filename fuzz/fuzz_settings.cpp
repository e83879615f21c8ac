// The settings store on arbitrary file contents, followed by the program's
// reads and one write: nothing crashes; the write changes only the line of its
// key (or adds the key, or its section); the value reads back.

#include "fuzz/FuzzInput.h"
#include "settings/IniProfile.h"
#include "settings/SettingsFile.h"

#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Lines without their line ends ("\r\n" or "\n").
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// One folder for the run, removed when the run ends.
struct RunFolder {
    fs::path path = fs::temp_directory_path() / ("numerka-fuzz-" + std::to_string(getpid()));
    RunFolder() { fs::create_directories(path); }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& Folder() {
    static const RunFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    FuzzInput in(data, size);
    static const std::string_view keys[] = {SettingKeys::Left, SettingKeys::Top,
                                            SettingKeys::StayOnTop, SettingKeys::ShowTips};
    const std::string_view key = keys[in.Byte() % 4];
    const int32_t value = static_cast<int32_t>(in.Byte() * 16777259u + in.Byte());
    const std::string before = in.Rest();

    const fs::path file = Folder() / "numerka.ini";
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << before;
    }

    TIniFile ini(TSettingsLocation(file, ::geteuid()));
    (void)ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200);
    (void)ini.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200);
    (void)ini.ReadBool(SettingKeys::Section, SettingKeys::StayOnTop, false);
    (void)ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true);
    ini.WriteInteger(SettingKeys::Section, key, value);

    if (ini.ReadInteger(SettingKeys::Section, key, value == 7 ? 8 : 7) != value)
        FuzzFail("the written value does not read back");

    // The old and the new lines agree but for one region in the middle, where
    // at most one old line was replaced and at most two lines (a section
    // header and the key) were added.
    const std::vector<std::string> a = Lines(before), b = Lines(ReadAll(file));
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const size_t removed = a.size() - head - tail, added = b.size() - head - tail;
    if (removed > 1 || added > 2 || (removed == 1 && added != 1))
        FuzzFail("the write changed lines it did not target");
    return 0;
}
