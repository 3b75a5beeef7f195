/*
 * Turns an image name into a rendered picture through a table read from icons.json at first use
 * and kept for the rest of the run. iconNamed looks the name up, reads the matching SVG from the
 * icon set's folder, swaps in the entry's colour and renders it. Malformed entries are logged and
 * dropped while loading, so a lookup sees only entries that passed those checks. Pictures are not
 * cached here: each call reads and renders again.
 */
#include "ui/Icons.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "draw/Svg.hpp"
#include "foundation/Color.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"

#ifndef MONTARO_ICON_DIR
#define MONTARO_ICON_DIR ""
#endif

namespace ui {

namespace {

struct IconEntry {
    std::string icon;
    std::string style { "outline" };
    double size { 24 };
    std::string color { "#FFFFFF" };
};

const std::map<std::string, IconEntry>& iconTable() {
    // Initialised once, even with several threads calling. A failed read or parse leaves the table
    // empty for the whole run, and iconNamed then returns nullptr for every name.
    static const std::map<std::string, IconEntry> table = [] {
        std::map<std::string, IconEntry> entries;
        auto path = foundation::paths::resourcePath("icons.json");
        auto bytes = foundation::files::readFile(path);
        if (!bytes.ok()) {
            foundation::logFormat("icons: %s cannot be read", path.c_str());
            return entries;
        }
        // The last argument turns exceptions off, so broken JSON gives a discarded value that the
        // is_object test catches.
        auto root = nlohmann::json::parse(bytes.value(), nullptr, false);
        if (!root.is_object()) {
            foundation::logFormat("icons: %s is not a JSON object", path.c_str());
            return entries;
        }
        for (auto& [name, value] : root.items()) {
            if (!value.is_object() || !value.contains("icon") || !value["icon"].is_string()) {
                foundation::logFormat("icons: entry \"%s\" has no icon name", name.c_str());
                continue;
            }
            // An optional field of the wrong type keeps its default, while a bad value drops the
            // entry: "size": "32" draws at 24, "size": 0 is rejected.
            IconEntry entry;
            entry.icon = value["icon"].get<std::string>();
            if (value.contains("style") && value["style"].is_string())
                entry.style = value["style"].get<std::string>();
            if (value.contains("size") && value["size"].is_number())
                entry.size = value["size"].get<double>();
            if (value.contains("color") && value["color"].is_string())
                entry.color = value["color"].get<std::string>();
            // Icon names become file names: letters, digits and '-' only.
            bool safe = !entry.icon.empty() && std::all_of(entry.icon.begin(), entry.icon.end(), [](char c) {
                // Slashes and dots would alter the path iconNamed builds. Capitals are refused
                // too, so "Arrow" drops its entry.
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            });
            if (!safe || (entry.style != "outline" && entry.style != "filled") || !(entry.size > 0)) {
                foundation::logFormat("icons: entry \"%s\" is malformed", name.c_str());
                continue;
            }
            entries.emplace(name, std::move(entry));
        }
        return entries;
    }();
    return table;
}

// The SVG with the set's drawing colour replaced by ours.
std::string coloured(std::string svg, const std::string& hex) {
    const std::string token = "currentColor";
    // The search resumes after the inserted text: a 7-character colour put in at 6 continues from
    // 13.
    for (size_t at = svg.find(token); at != std::string::npos; at = svg.find(token, at + hex.size()))
        svg.replace(at, token.size(), hex);
    return svg;
}

}  // namespace

std::string iconSetFolder() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("MONTARO_ICON_DIR"); env && *env)
        return env;
    return MONTARO_ICON_DIR;
}

std::vector<std::string> mappedIconNames() {
    std::vector<std::string> names;
    for (auto& [name, entry] : iconTable())
        names.push_back(name);
    return names;
}

Image iconNamed(const std::string& name, double scale) {
    auto it = iconTable().find(name);
    if (it == iconTable().end())
        return nullptr;
    const IconEntry& entry = it->second;
    auto path = foundation::files::join(iconSetFolder(), entry.style + "/" + entry.icon + ".svg");
    auto svg = foundation::files::readFile(path);
    if (!svg.ok()) {
        foundation::logFormat("icons: \"%s\" needs %s, which cannot be read", name.c_str(), path.c_str());
        return nullptr;
    }
    // The table accepts any string as a colour, so it is checked here; one that does not parse
    // draws white instead of losing the icon.
    std::string colour = foundation::colorFromHexString(entry.color) ? entry.color : "#FFFFFF";
    auto image = draw::renderSvg(coloured(svg.value(), colour), entry.size, entry.size, scale);
    if (!image.ok()) {
        foundation::logFormat("icons: \"%s\": %s", name.c_str(), image.error().message.c_str());
        return nullptr;
    }
    return image.value();
}

Image placeholderImage(double scale) {
    // Magenta so a missing mapping is seen at once on any background.
    static const std::string box =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='#FF00FF' "
        "stroke-width='2'><rect x='2' y='2' width='20' height='20'/><path d='M2 2l20 20M22 2l-20 20'/></svg>";
    // Drawn from the built-in string, so it needs neither the table nor the icon folder.
    auto image = draw::renderSvg(box, 24, 24, scale);
    return image.ok() ? image.value() : nullptr;
}

}  // namespace ui
