/*
 * Two theme modes and their stored texts, "Light" and "Dark". fromRawValue matches exactly, letter
 * case included, and gives nothing for any other text.
 */
#pragma once

#include <QString>

#include <optional>

enum class AppThemeMode { light, dark };

namespace AppThemeModes {
inline QString rawValue(AppThemeMode mode)
{
    // Every mode that is not light is written as "Dark".
    return mode == AppThemeMode::light ? QStringLiteral("Light") : QStringLiteral("Dark");
}
inline std::optional<AppThemeMode> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("Light")) {
        return AppThemeMode::light;
    }
    if (raw == QLatin1String("Dark")) {
        return AppThemeMode::dark;
    }
    return std::nullopt;
}
} // namespace AppThemeModes
