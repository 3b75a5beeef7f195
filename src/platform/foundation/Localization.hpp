#pragma once
// Localization tables: English key -> text, read from "Localizable.json" in the resources
// folder (a flat JSON object of strings). A key without an entry comes back as the key itself.
// The table is read on first use, and again when the resources folder changes.
#include <string>

namespace foundation {

std::string localizedString(const std::string& key);
// The table named "<table>.json" in the resources folder.
std::string localizedStringFromTable(const std::string& key, const std::string& table);

}  // namespace foundation
