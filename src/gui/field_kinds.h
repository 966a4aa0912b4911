// A field record's widget type (`wdgType`) and content kind (`wdgContent`), read once from their
// names when a record is resolved. A name outside the lists resolves to Unknown: the element then
// builds no value widget (an unknown type) or skips its checks (an unknown content), as it always
// did, and the model says so.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gui {

enum class WidgetType { Entry, SelectH, DropDown, Text, Fixed, Button, Unknown };
enum class ContentKind { Int, Float, Text, Values, Unknown };

// The names a record uses, one per kind but Unknown.
inline constexpr std::array<std::pair<std::string_view, WidgetType>, 6> kWidgetTypeNames{{
    {"Entry", WidgetType::Entry},
    {"SelectH", WidgetType::SelectH},
    {"DropDown", WidgetType::DropDown},
    {"Text", WidgetType::Text},
    {"Fixed", WidgetType::Fixed},
    {"Button", WidgetType::Button},
}};
inline constexpr std::array<std::pair<std::string_view, ContentKind>, 4> kContentKindNames{{
    {"Int", ContentKind::Int},
    {"Float", ContentKind::Float},
    {"Text", ContentKind::Text},
    {"Values", ContentKind::Values},
}};
static_assert(kWidgetTypeNames.size() == static_cast<std::size_t>(WidgetType::Unknown));
static_assert(kContentKindNames.size() == static_cast<std::size_t>(ContentKind::Unknown));

template <class Kind, std::size_t N>
constexpr Kind kindNamed(const std::array<std::pair<std::string_view, Kind>, N>& names, std::string_view name) {
    for (const auto& [n, k] : names) {
        if (n == name) return k;
    }
    return Kind::Unknown;
}

constexpr WidgetType widgetTypeNamed(std::string_view name) { return kindNamed(kWidgetTypeNames, name); }
constexpr ContentKind contentKindNamed(std::string_view name) { return kindNamed(kContentKindNames, name); }

// An absent name stays absent; a present one resolves, to Unknown if need be.
inline std::optional<WidgetType> widgetTypeOf(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    return widgetTypeNamed(*name);
}
inline std::optional<ContentKind> contentKindOf(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    return contentKindNamed(*name);
}

// A kind's name; empty for Unknown.
template <class Kind, std::size_t N>
constexpr std::string_view nameOfKind(const std::array<std::pair<std::string_view, Kind>, N>& names, Kind kind) {
    for (const auto& [n, k] : names) {
        if (k == kind) return n;
    }
    return {};
}
constexpr std::string_view nameOf(WidgetType t) { return nameOfKind(kWidgetTypeNames, t); }
constexpr std::string_view nameOf(ContentKind c) { return nameOfKind(kContentKindNames, c); }

constexpr bool isNumber(ContentKind c) { return c == ContentKind::Int || c == ContentKind::Float; }

}  // namespace gui
