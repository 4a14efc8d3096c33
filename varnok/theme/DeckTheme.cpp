/*
 * Supplies the interface's colours, accent palette, fonts and symbols to QML and to widget
 * windows. Each colour property asks isLight(), which reads the theme mode from the attached
 * settings, and looks its role up in color(); one themeChanged emission, raised when the settings
 * change mode or are swapped, makes bindings re-read them all. QML makes the singleton through
 * create() without settings, and useSettings() later finds that instance with of() and attaches
 * them. colorFromHex() and splitLeadingEmoji() are static helpers that keep no state.
 */
#include "DeckTheme.h"

#include "Symbols.h"
#include "keys/KeyCodes.h"
#include "settings/AppSettings.h"

#include <QQmlEngine>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // `color` is a copy, so the caller's colour stays as it was; alpha runs from 0 to 1.
    color.setAlphaF(float(alpha));
    return color;
}

QColor white(double alpha = 1)
{
    return withAlpha(Qt::white, alpha);
}

QColor black(double alpha = 1)
{
    return withAlpha(Qt::black, alpha);
}

QColor code(const char* hex, double alpha = 1)
{
    // Goes through the same parser as user codes, so a literal of a length other than 3, 6 or 8
    // would come out as the accent blue.
    return withAlpha(DeckTheme::colorFromHex(QString::fromLatin1(hex)), alpha);
}

} // namespace

DeckTheme::DeckTheme(AppSettings* settings, QObject* parent)
    : QObject(parent)
{
    setSettings(settings);
}

DeckTheme* DeckTheme::create(QQmlEngine*, QJSEngine*)
{
    // Made without settings, so QML views draw dark until useSettings() attaches them.
    return new DeckTheme();
}

AppSettings* DeckTheme::settings() const
{
    return m_settings;
}

void DeckTheme::setSettings(AppSettings* settings)
{
    // Passing the current settings again emits nothing.
    if (settings == m_settings) {
        return;
    }
    if (m_settings) {
        // Drops every connection from the old settings to this theme, so a replaced settings
        // object no longer drives the views.
        disconnect(m_settings, nullptr, this, nullptr);
    }
    m_settings = settings;
    if (m_settings) {
        connect(m_settings, &AppSettings::themeModeChanged, this, &DeckTheme::themeChanged);
    }
    // Emitted on any change of settings, null included, because the mode read through them may
    // differ.
    Q_EMIT themeChanged();
}

DeckTheme* DeckTheme::of(QQmlEngine& engine)
{
    // Known once the module has been imported by a view of this process.
    const int type = qmlTypeId("Varnok.Theme", 1, 0, "DeckTheme");
    // qmlTypeId gives -1 while the module has not been registered, and null is returned.
    return type < 0 ? nullptr : engine.singletonInstance<DeckTheme*>(type);
}

void DeckTheme::useSettings(QQmlEngine& engine, AppSettings* settings)
{
    if (DeckTheme* theme = of(engine)) {
        theme->setSettings(settings);
    }
}

bool DeckTheme::isLight() const
{
    const AppSettings* source = settings();
    // No settings means dark.
    return source && source->themeMode() == AppThemeMode::light;
}

QColor DeckTheme::colorFromHex(const QString& text)
{
    // Everything that is not a letter or a digit goes from both ends: "#", spaces, quotes.
    qsizetype begin = 0;
    qsizetype end = text.size();
    // "#0A84FF" trims to "0A84FF"; a text of only symbols meets in the middle and leaves an empty
    // view.
    while (begin < end && !text.at(begin).isLetterOrNumber()) {
        ++begin;
    }
    while (end > begin && !text.at(end - 1).isLetterOrNumber()) {
        --end;
    }
    const QStringView trimmed = QStringView(text).sliced(begin, end - begin);

    // A hexadecimal number from the start, with an optional 0x, up to the first other character.
    qsizetype at = 0;
    if (trimmed.size() >= 2 && trimmed.at(0) == u'0' && (trimmed.at(1) == u'x' || trimmed.at(1) == u'X')) {
        at = 2;
    }
    quint64 value = 0;
    // Reading stops at the first character that is not a hex digit, keeping what was read so far;
    // empty text leaves value at 0.
    for (; at < trimmed.size(); ++at) {
        const char16_t c = trimmed.at(at).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        value = value * 16 + quint64(digit);
    }

    // The defaults are 0A84FF read as 10, 132, 255, opaque, and stay for any trimmed length other
    // than 8, 6 or 3.
    int alpha = 255;
    int red = 10;
    int green = 132;
    int blue = 255;
    // "80FF0000" gives alpha 128, red 255, green 0, blue 0; "#F80" gives 0xF80, whose digits 15, 8
    // and 0 times 17 make 255, 136 and 0.
    switch (trimmed.size()) {
    case 8:
        alpha = int((value >> 24) & 0xFF);
        red = int((value >> 16) & 0xFF);
        green = int((value >> 8) & 0xFF);
        blue = int(value & 0xFF);
        break;
    case 6:
        red = int((value >> 16) & 0xFF);
        green = int((value >> 8) & 0xFF);
        blue = int(value & 0xFF);
        break;
    case 3:
        red = int((value >> 8) & 0xF) * 17;
        green = int((value >> 4) & 0xF) * 17;
        blue = int(value & 0xF) * 17;
        break;
    default:
        break;
    }
    return QColor(red, green, blue, alpha);
}

QPalette DeckTheme::widgetPalette(bool light)
{
    const QColor window = color(Role::popoverBackground, light);
    const QColor text = color(Role::textPrimary, light);
    const QColor control = light ? white() : code("#2C2C30");
    const QColor accent = code("#0A84FF");
    // The constructor derives the button and window groups from these two colours; the calls below
    // then set each role the theme needs.
    QPalette palette(control, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, control);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, control);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, control);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, color(Role::textTertiary, light));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, white());
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Light, light ? white() : code("#3A3A3E"));
    palette.setColor(QPalette::Midlight, light ? code("#E5E5EA") : code("#333337"));
    palette.setColor(QPalette::Mid, light ? code("#C7C7CC") : code("#48484A"));
    palette.setColor(QPalette::Dark, light ? code("#A0A0A5") : code("#121214"));
    palette.setColor(QPalette::Shadow, black(light ? 0.3 : 0.6));
    // Greyed text in all three text roles takes the tertiary colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, color(Role::textTertiary, light));
    }
    return palette;
}

QColor DeckTheme::color(Role role, bool light)
{
    switch (role) {
    case Role::textPrimary:
        return light ? code("#1D1D1F") : white();
    case Role::textSecondary:
        return light ? code("#6E6E73") : white(0.65);
    case Role::textTertiary:
        return light ? code("#8E8E93") : white(0.4);
    case Role::cardBackground:
        return light ? white() : code("#1E1E22", 0.72);
    case Role::cardBodyBackground:
        return light ? code("#F8F9FA") : black(0.4);
    case Role::cardFooterBackground:
        return light ? code("#F1F2F4") : black(0.3);
    case Role::cardBorder:
    case Role::divider:
        return light ? black(0.08) : white(0.08);
    case Role::drawerBackground:
        return light ? code("#F6F6F8", 0.94) : code("#161618", 0.82);
    case Role::drawerBorder:
        return light ? black(0.12) : white(0.14);
    case Role::capsuleBackground:
        return light ? black(0.05) : white(0.07);
    case Role::capsuleBorder:
        return light ? black(0.08) : white(0.12);
    case Role::settingsBackground:
        return light ? code("#F6F6F8") : code("#1C1C20", 0.85);
    case Role::settingsSidebar:
        return light ? code("#EBEBED") : code("#161619", 0.55);
    case Role::settingsCard:
        return light ? white() : black(0.25);
    case Role::settingsCardBorder:
        return light ? black(0.08) : white(0.1);
    case Role::popoverBackground:
        return light ? code("#F6F6F8") : code("#1C1C20");
    case Role::menuBorder:
        return light ? black(0.14) : white(0.16);
    case Role::fieldBackground:
        return light ? black(0.05) : black(0.4);
    }
    // Reached only for a value outside the enumerators; gives an invalid QColor.
    return {};
}

const QList<QColor>& DeckTheme::accentPalette()
{
    // Built once on the first call; the order is fixed because the accent getters read it by index
    // 0 to 7.
    static const QList<QColor> palette{code("#0A84FF"), code("#30D158"), code("#FF9F0A"), code("#BF5AF2"),
                                       code("#FF453A"), code("#5E5CE6"), code("#FF375F"), code("#64D2FF")};
    return palette;
}

QString DeckTheme::symbol(const QString& name) const
{
    return Symbols::glyph(name);
}

QString DeckTheme::symbolFont() const
{
    return Symbols::fontFamily;
}

namespace {
// Characters drawn as emoji (pictographs, dingbats, flags, keycaps) and the ones that join or modify them.
bool isEmojiPart(char32_t c)
{
    // The joiner, the variation selector and the keycap mark count as parts, so a joined or keycap
    // sequence is taken whole rather than cut after its first code point.
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0xFE0F || c == 0x200D ||
           c == 0x20E3 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}
} // namespace

QStringList DeckTheme::splitLeadingEmoji(const QString& text)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype end = 0;
    // Walks code points rather than UTF-16 units, so a character outside the basic plane counts
    // once.
    while (end < codePoints.size()) {
        const char32_t c = codePoints.at(end);
        // A digit, "#" or "*" is an emoji only as a keycap (followed by U+FE0F U+20E3 or U+20E3).
        const bool keycapBase = (c == u'#' || c == u'*' || (c >= u'0' && c <= u'9')) &&
                                end + 1 < codePoints.size() &&
                                (codePoints.at(end + 1) == 0x20E3 ||
                                 (codePoints.at(end + 1) == 0xFE0F && end + 2 < codePoints.size() &&
                                  codePoints.at(end + 2) == 0x20E3));
        // "1️⃣ Work" takes '1' as a keycap base and the two marks after it as emoji parts; plain
        // "123" stops at once.
        if (!keycapBase && !isEmojiPart(c)) {
            break;
        }
        ++end;
    }
    if (end == 0) {
        // No leading emoji: an empty first part and the whole text, leading space included.
        return {QString(), text};
    }
    const QString emoji = QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), end);
    // emoji.size() counts UTF-16 units, as mid() does; for "⚡️ Work" that is 2, rest is " Work",
    // then "Work".
    QString rest = text.mid(emoji.size());
    // Only one space is removed; any further ones stay.
    if (rest.startsWith(u' ')) {
        rest.remove(0, 1);
    }
    return {emoji, rest};
}

QString DeckTheme::shortcutText(quint32 modifiers, int keyCode) const
{
    // The key code is narrowed to 16 bits.
    return KeyCodes::shortcutText(modifiers, quint16(keyCode));
}
