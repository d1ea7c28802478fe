// SPDX-License-Identifier: MIT
// A small key-value store standing in for the machine registry: an INI-style file whose
// sections are key paths ("Software\Vornakitema\...") holding named text values. The machine
// store lives under /etc/morvax; when it cannot be written, writes go to the user's store
// ($XDG_CONFIG_HOME/morvax) and reads look there first. MORVAX_REGISTRY_DIR replaces both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvax {

class RegistryStore {
  public:
    // The stores named by the environment, as described above.
    [[nodiscard]] static RegistryStore FromEnvironment();
    // A user store over a machine store: reads look at the user's first, writes go to the
    // machine's when it can be written.
    [[nodiscard]] static RegistryStore Layered(const std::string& userFolder,
                                               const std::string& machineFolder);
    // One store file inside `folder` (tests, portable installs).
    [[nodiscard]] static RegistryStore InFolder(const std::string& folder);
    // The user's store alone (the only one of a single store): for a value that names the
    // user's own files, which the machine store would hand to every user.
    [[nodiscard]] RegistryStore UserLayer() const;

    // True when the key exists in a store (it may hold no values).
    [[nodiscard]] bool OpenKey(std::string_view key) const;
    // The value, or nullopt when the key or the value is missing.
    [[nodiscard]] std::optional<std::string> ReadValue(std::string_view key,
                                                       std::string_view name) const;
    // Creates the key if needed. False when no store can be written.
    [[nodiscard]] bool CreateKey(std::string_view key);
    // Creates the key if needed and sets the value. False when no store can be written or the
    // value holds a line break.
    [[nodiscard]] bool WriteValue(std::string_view key, std::string_view name,
                                  std::string_view value);

    // The store files, in the order reads look at them.
    [[nodiscard]] const std::vector<std::string>& Files() const { return files_; }

  private:
    bool Update(std::string_view key, std::string_view name, std::optional<std::string_view> value);

    // Reads look at every file in order; writes try them from the last (the machine store)
    // back to the first.
    std::vector<std::string> files_;
};

}  // namespace morvax
