// SPDX-License-Identifier: MIT
// INI files as a registry: "[key path]" sections with "name=value" lines. Key and value names
// compare without regard to ASCII case, as the registry's do. Writes replace the file through
// a temporary file and a rename, so a crash never leaves half a file.
#include "platform/RegistryStore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace morvax {
namespace {

namespace fs = std::filesystem;
constexpr const char* kFileName = "registry.ini";

// Folds only ASCII A-Z; every other byte, UTF-8 bytes included, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One [key] block with its name=value pairs in file order. Duplicate names are kept as they were
// read.
struct Section {
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;
};

// A file that cannot be opened, such as one not yet created, reads as no sections. Lines before
// the first header and lines without '=' are dropped, and the name ends at the first '=', so
// values may hold '='.
std::vector<Section> Load(const std::string& file) {
    std::vector<Section> sections;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF line ends so that headers still end in ']' and names
        // and values carry no stray byte.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
        } else if (const auto eq = line.find('='); eq != std::string::npos && !sections.empty()) {
            sections.back().values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return sections;
}

// Rewrites the whole file from the sections, so lines that Load dropped are not written back.
bool Save(const std::string& file, const std::vector<Section>& sections) {
    std::error_code ec;
    // A failure here is not checked; it shows up when the temporary file cannot be opened.
    fs::create_directories(fs::path(file).parent_path(), ec);
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        for (const Section& s : sections) {
            out << '[' << s.key << "]\n";
            for (const auto& [name, value] : s.values) {
                out << name << '=' << value << '\n';
            }
        }
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    // The temporary file sits next to the target, so the rename swaps the whole file in a single
    // step on the same file system.
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// When a file holds the same key twice, the first section wins.
const Section* FindSection(const std::vector<Section>& sections, std::string_view key) {
    for (const Section& s : sections) {
        if (SameName(s.key, key)) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

RegistryStore RegistryStore::FromEnvironment() {
    // A non-empty MORVAX_REGISTRY_DIR gives a single store with no machine layer.
    if (const char* dir = std::getenv("MORVAX_REGISTRY_DIR"); dir != nullptr && *dir != '\0') {
        return InFolder(dir);
    }
    fs::path user;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        user = fs::path(xdg) / "morvax";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        user = fs::path(home) / ".config" / "morvax";
    }
    // With neither XDG_CONFIG_HOME nor HOME set there is no user folder, and /etc/morvax becomes
    // the only store.
    if (user.empty()) {
        return InFolder("/etc/morvax");
    }
    return Layered(user.string(), "/etc/morvax");
}

RegistryStore RegistryStore::Layered(const std::string& userFolder,
                                     const std::string& machineFolder) {
    RegistryStore store;
    store.files_.push_back((fs::path(userFolder) / kFileName).string());
    store.files_.push_back((fs::path(machineFolder) / kFileName).string());
    return store;
}

RegistryStore RegistryStore::InFolder(const std::string& folder) {
    RegistryStore store;
    store.files_.push_back((fs::path(folder) / kFileName).string());
    return store;
}

RegistryStore RegistryStore::UserLayer() const {
    RegistryStore store;
    if (!files_.empty()) {
        store.files_.push_back(files_.front());
    }
    return store;
}

// Each call reads the files afresh and nothing is cached, so changes written by another process
// are seen.
bool RegistryStore::OpenKey(std::string_view key) const {
    for (const std::string& file : files_) {
        if (FindSection(Load(file), key) != nullptr) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> RegistryStore::ReadValue(std::string_view key,
                                                    std::string_view name) const {
    // A key present in the user file but without this value falls through to the machine file, so
    // user values hide machine values one name at a time.
    for (const std::string& file : files_) {
        const auto sections = Load(file);
        if (const Section* s = FindSection(sections, key)) {
            for (const auto& [n, v] : s->values) {
                if (SameName(n, name)) {
                    return v;
                }
            }
        }
    }
    return std::nullopt;
}

bool RegistryStore::CreateKey(std::string_view key) {
    // With no value, Update only makes sure the section exists.
    return Update(key, {}, std::nullopt);
}

bool RegistryStore::WriteValue(std::string_view key, std::string_view name,
                               std::string_view value) {
    // A line break would split the entry on reload and '=' in a name would move the split point,
    // so both are refused before any file is touched.
    if (value.find_first_of("\r\n") != std::string_view::npos || name.empty() ||
        name.find_first_of("=\r\n") != std::string_view::npos) {
        return false;
    }
    return Update(key, name, value);
}

bool RegistryStore::Update(std::string_view key, std::string_view name,
                           std::optional<std::string_view> value) {
    // A bracket or line break in the key would break its section header on reload.
    if (key.empty() || key.find_first_of("[]\r\n") != std::string_view::npos) {
        return false;
    }
    // A store that already holds the key keeps it, so that a read after the write finds the
    // new value; otherwise the machine store is tried first and the user's after it.
    std::vector<std::string> order;
    // For a Layered store where only the user file holds the key, the order is user, then machine;
    // when neither file holds it, the order is machine, then user.
    for (const std::string& file : files_) {
        if (FindSection(Load(file), key) != nullptr) {
            order.push_back(file);
        }
    }
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        if (std::find(order.begin(), order.end(), *it) == order.end()) {
            order.push_back(*it);
        }
    }
    // Each candidate is loaded, changed and saved in turn. A failed Save moves on to the next
    // file, so the write lands in the first one that can be written.
    for (auto it = order.begin(); it != order.end(); ++it) {
        auto sections = Load(*it);
        Section* section = nullptr;
        for (Section& s : sections) {
            if (SameName(s.key, key)) {
                section = &s;
                break;
            }
        }
        if (section == nullptr) {
            // A new section keeps the caller's spelling of the key; an existing one keeps the
            // file's spelling.
            sections.push_back({std::string(key), {}});
            section = &sections.back();
        }
        if (value) {
            bool replaced = false;
            // There is no break, so every entry with a matching name gets the value, including the
            // one that ReadValue finds first.
            for (auto& [n, v] : section->values) {
                if (SameName(n, name)) {
                    v = std::string(*value);
                    replaced = true;
                }
            }
            if (!replaced) {
                section->values.emplace_back(std::string(name), std::string(*value));
            }
        }
        if (Save(*it, sections)) {
            return true;
        }
    }
    return false;
}

}  // namespace morvax
