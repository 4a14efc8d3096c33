#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppSettings;
class QJSEngine;
class QQmlEngine;

// The interface's colours, each in a light and a dark variant chosen by the theme setting at every read,
// the eight accent colours, the parser of colour codes, and the fonts and symbols of the views.
class DeckTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isLight READ isLight NOTIFY themeChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor cardBodyBackground READ cardBodyBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor cardFooterBackground READ cardFooterBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY themeChanged)
    Q_PROPERTY(QColor drawerBackground READ drawerBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor drawerBorder READ drawerBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor capsuleBackground READ capsuleBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor capsuleBorder READ capsuleBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor settingsBackground READ settingsBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor settingsSidebar READ settingsSidebar NOTIFY themeChanged)
    Q_PROPERTY(QColor settingsCard READ settingsCard NOTIFY themeChanged)
    Q_PROPERTY(QColor settingsCardBorder READ settingsCardBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor popoverBackground READ popoverBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor menuBorder READ menuBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor fieldBackground READ fieldBackground NOTIFY themeChanged)
    Q_PROPERTY(int visualEffectMaterial READ visualEffectMaterial NOTIFY themeChanged)

    Q_PROPERTY(QColor appleBlue READ appleBlue CONSTANT)
    Q_PROPERTY(QColor appleGreen READ appleGreen CONSTANT)
    Q_PROPERTY(QColor appleOrange READ appleOrange CONSTANT)
    Q_PROPERTY(QColor applePurple READ applePurple CONSTANT)
    Q_PROPERTY(QColor appleRed READ appleRed CONSTANT)
    Q_PROPERTY(QColor appleIndigo READ appleIndigo CONSTANT)
    Q_PROPERTY(QColor applePink READ applePink CONSTANT)
    Q_PROPERTY(QColor appleTeal READ appleTeal CONSTANT)

    Q_PROPERTY(QString interfaceFont READ interfaceFont CONSTANT)
    Q_PROPERTY(QString monospacedFont READ monospacedFont CONSTANT)
    Q_PROPERTY(QString copiedTextFont READ copiedTextFont CONSTANT)
    Q_PROPERTY(QString symbolFont READ symbolFont CONSTANT)
    Q_PROPERTY(QString emojiFont READ emojiFont CONSTANT)

public:
    enum class Role {
        textPrimary,
        textSecondary,
        textTertiary,
        cardBackground,
        cardBodyBackground,
        cardFooterBackground,
        cardBorder,
        divider,
        drawerBackground,
        drawerBorder,
        capsuleBackground,
        capsuleBorder,
        settingsBackground,
        settingsSidebar,
        settingsCard,
        settingsCardBorder,
        popoverBackground, // menus and popovers: opaque, they float over other windows
        menuBorder,
        fieldBackground,
    };
    static constexpr int headerViewMaterial = 10;
    static constexpr int hudWindowMaterial = 13;

    // `settings` is where the theme mode is read; without settings the theme is dark.
    explicit DeckTheme(AppSettings* settings = nullptr, QObject* parent = nullptr);
    static DeckTheme* create(QQmlEngine*, QJSEngine*);

    // The views of `engine` follow the theme mode of `settings`. The window that owns an engine calls this
    // once it has loaded its views: QML makes the theme, so it cannot be handed the settings when made.
    static void useSettings(QQmlEngine& engine, AppSettings* settings);
    // The theme of `engine`'s views; null before a view has imported the theme.
    static DeckTheme* of(QQmlEngine& engine);
    void setSettings(AppSettings* settings);

    // A colour code such as "#0A84FF", "80FF0000" or "F80"; never fails (unknown lengths give the accent
    // blue).
    static QColor colorFromHex(const QString& code);
    static QColor color(Role role, bool light);
    // The colours of the widget windows (alerts, the About panel, the tray menu, file choosers) in a theme.
    static QPalette widgetPalette(bool light);
    static const QList<QColor>& accentPalette();

    Q_INVOKABLE QColor hex(const QString& code) const { return colorFromHex(code); }
    // The symbol font's glyph for a system-symbol name.
    Q_INVOKABLE QString symbol(const QString& name) const;
    // A modifier-and-key text in the platform's names, e.g. "Ctrl+1".
    Q_INVOKABLE QString shortcutText(quint32 modifiers, int keyCode) const;
    // The emoji a text starts with (a board's, in a menu row) and the rest of it after the space: the emoji
    // is drawn in the colour emoji font, since left to the fallback "⚡️" comes in black from the first
    // text font that has the plain character. No emoji: an empty first part.
    Q_INVOKABLE static QStringList splitLeadingEmoji(const QString& text);

    bool isLight() const;
    QColor textPrimary() const { return color(Role::textPrimary, isLight()); }
    QColor textSecondary() const { return color(Role::textSecondary, isLight()); }
    QColor textTertiary() const { return color(Role::textTertiary, isLight()); }
    QColor cardBackground() const { return color(Role::cardBackground, isLight()); }
    QColor cardBodyBackground() const { return color(Role::cardBodyBackground, isLight()); }
    QColor cardFooterBackground() const { return color(Role::cardFooterBackground, isLight()); }
    QColor cardBorder() const { return color(Role::cardBorder, isLight()); }
    QColor divider() const { return color(Role::divider, isLight()); }
    QColor drawerBackground() const { return color(Role::drawerBackground, isLight()); }
    QColor drawerBorder() const { return color(Role::drawerBorder, isLight()); }
    QColor capsuleBackground() const { return color(Role::capsuleBackground, isLight()); }
    QColor capsuleBorder() const { return color(Role::capsuleBorder, isLight()); }
    QColor settingsBackground() const { return color(Role::settingsBackground, isLight()); }
    QColor settingsSidebar() const { return color(Role::settingsSidebar, isLight()); }
    QColor settingsCard() const { return color(Role::settingsCard, isLight()); }
    QColor settingsCardBorder() const { return color(Role::settingsCardBorder, isLight()); }
    QColor popoverBackground() const { return color(Role::popoverBackground, isLight()); }
    QColor menuBorder() const { return color(Role::menuBorder, isLight()); }
    QColor fieldBackground() const { return color(Role::fieldBackground, isLight()); }
    int visualEffectMaterial() const { return isLight() ? headerViewMaterial : hudWindowMaterial; }

    QColor appleBlue() const { return accentPalette().at(0); }
    QColor appleGreen() const { return accentPalette().at(1); }
    QColor appleOrange() const { return accentPalette().at(2); }
    QColor applePurple() const { return accentPalette().at(3); }
    QColor appleRed() const { return accentPalette().at(4); }
    QColor appleIndigo() const { return accentPalette().at(5); }
    QColor applePink() const { return accentPalette().at(6); }
    QColor appleTeal() const { return accentPalette().at(7); }

    QString interfaceFont() const { return QStringLiteral("Inter"); }
    QString monospacedFont() const { return QStringLiteral("JetBrains Mono"); }
    // Copied text in a fixed-width face shows exactly what was copied: a font without programming
    // ligatures ("->" stays two characters, "!=" is no "≠"), so that text shaping can stay on and join
    // emoji sequences, flags, skin tones and Arabic letters as every script needs.
    QString copiedTextFont() const { return QStringLiteral("DejaVu Sans Mono"); }
    // Emoji are drawn from the colour emoji font by name: left to the fallback, one written with U+FE0F
    // (⚡️, ☕️, ❤️) would come in black from the first text font that has the plain character.
    QString emojiFont() const { return QStringLiteral("Noto Color Emoji"); }
    QString symbolFont() const;

Q_SIGNALS:
    void themeChanged();

private:
    AppSettings* settings() const;

    AppSettings* m_settings = nullptr;
};
