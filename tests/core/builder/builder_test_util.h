#pragma once
// Helpers of the builder tests: a temporary folder, whole-file reads and a
// snapshot of a folder tree for byte-for-byte comparisons.
#include "core/builder/builder.h"
#include "core/util/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarsivel::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("tarsivel-builder-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& s) const { return path_ / s; }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

// Lines joined with LF, each ending in LF.
inline std::string lines(std::initializer_list<std::string> ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
}

// Every item below root: relative path -> content ("<dir>" for folders,
// "<link>" for symbolic links).
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> m;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink()) m[rel] = "<link>";
        else if (it->is_directory()) m[rel] = "<dir>";
        else m[rel] = readFile(it->path());
    }
    return m;
}

// Names of the items directly inside a folder.
inline std::vector<std::string> listNames(const fs::path& folder) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

inline std::vector<std::string> rowTexts(const RecordingBuildObserver& o) {
    std::vector<std::string> v;
    for (const auto& r : o.rows) v.push_back(r.text);
    return v;
}

} // namespace tarsivel::test
