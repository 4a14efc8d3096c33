/*
 * Turns a clip's text into rich text with fixed keyword groups coloured per theme, and formats a
 * colour code as its red, green and blue values. highlightedHtml first marks every character with
 * the group of any keyword found over it, then walks runs of equal marks, escaping each run and
 * keeping its white space visible, and emits it either plain or inside a coloured semibold span,
 * all within one span of the base colour.
 */
#include "CardBodies.h"

#include "theme/DeckTheme.h"

#include <QList>
#include <QStringList>

namespace CardBodies {
namespace {

// One keyword group with its colour for the light and the dark theme.
struct Group {
    QStringList words;
    const char* light;
    const char* dark;
};

const QList<Group>& groups()
{
    // Built once on first use; the order matters, since a later group's marks overwrite an earlier
    // group's.
    static const QList<Group> all{
        {{"struct", "class", "func", "import", "const", "let", "var", "enum", "protocol", "public", "private",
          "return"},
         "#7C3AED",
         "#C084FC"},
        {{"true", "false", "nil", "null", "undefined"}, "#D97706", "#FCD34D"},
        {{"View", "String", "Int", "Bool", "Double", "Array", "Dictionary", "Task", "Date"},
         "#059669",
         "#34D399"},
        {{"self", "some", "body", "init", "override"}, "#2563EB", "#60A5FA"},
    };
    return all;
}

} // namespace

QString highlightedHtml(const QString& text, bool light)
{
    // Which group colours each character; -1 keeps the base colour. Later groups win where they overlap.
    QList<int> group(text.size(), -1);
    for (int g = 0; g < groups().size(); ++g) {
        for (const QString& word : groups().at(g).words) {
            qsizetype from = 0;
            // Matches are plain case-sensitive substrings, so "var" inside "various" is marked as
            // well.
            while ((from = text.indexOf(word, from, Qt::CaseSensitive)) >= 0) {
                std::fill(group.begin() + from, group.begin() + from + word.size(), g);
                // The search resumes after the match, so occurrences of one word never overlap.
                from += word.size();
            }
        }
    }
    QString html = QStringLiteral("<span style=\"color:%1\">").arg(light ? "#1E293B" : "#CBD5E1");
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start + 1;
        // Extends the run while the group stays the same; "let x" gives "let" in group 0, then "
        // x" in the base colour.
        while (end < text.size() && group.at(end) == group.at(start)) {
            ++end;
        }
        QString run = text.mid(start, end - start).toHtmlEscaped();
        // Rich text collapses white space: indentation and runs of spaces are kept as fixed spaces.
        run.replace(QLatin1String("  "), QLatin1String("&nbsp;&nbsp;"));
        run.replace(QLatin1Char('\t'), QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"));
        // A single space left at a line's start (after pairs became fixed spaces) is fixed too; "
        // x" starts with "&nbsp;".
        if (start == 0 || text.at(start - 1) == u'\n') {
            if (run.startsWith(u' ')) {
                run.replace(0, 1, QLatin1String("&nbsp;"));
            }
        }
        // Newlines become <br> only after escaping, so the tags are not escaped themselves.
        run.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        if (group.at(start) < 0) {
            html += run;
        } else {
            const Group& g = groups().at(group.at(start));
            html += QStringLiteral("<span style=\"color:%1;font-weight:600\">%2</span>")
                        .arg(QLatin1String(light ? g.light : g.dark), run);
        }
        start = end;
    }
    return html + QStringLiteral("</span>");
}

QString rgbComponents(const QString& code)
{
    // The same reading as colour codes, without the alpha of an 8-digit code.
    QColor color = DeckTheme::colorFromHex(code);
    // A code read as a colour with alpha yields the same three values as without it.
    return QStringLiteral("RGB(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

} // namespace CardBodies
