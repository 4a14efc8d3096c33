// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppChooserDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// "Add App" shows applications by name; the search narrows them, Return or a double click chooses, and
// "Other..." still takes a desktop file from anywhere.
class tst_AppChooserDialog : public QObject {
    Q_OBJECT

    static QList<DetectedApp> apps()
    {
        // Files and Terminal share "gnome" only in their identities, not their names. A search for
        // it therefore checks matching by identity.
        return {{QStringLiteral("Files"), QStringLiteral("org.gnome.Nautilus"), QString(),
                 QStringLiteral("/a/org.gnome.Nautilus.desktop")},
                {QStringLiteral("KeePassXC"), QStringLiteral("org.keepassxc.KeePassXC"), QString(),
                 QStringLiteral("/a/org.keepassxc.KeePassXC.desktop")},
                {QStringLiteral("Terminal"), QStringLiteral("org.gnome.Terminal"), QString(),
                 QStringLiteral("/a/org.gnome.Terminal.desktop")}};
    }
    // Collects the texts of the rows that are not hidden, in row order. The filter is therefore
    // judged by visibility rather than by the row count.
    static QStringList shown(const QListWidget* list)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)->isHidden()) {
                out << list->item(row)->text();
            }
        }
        return out;
    }
    // Returns the first push button with exactly this text, or nullptr. Callers dereference the
    // result directly, so the button must exist.
    static QPushButton* button(const QDialog& dialog, const QString& text)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void choosesByName()
    {
        AppChooserDialog dialog(apps(), {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(shown(dialog.list()), (QStringList{"Files", "KeePassXC", "Terminal"}));

        // By name or by identity; the first match is ready to be chosen.
        QTest::keyClicks(dialog.searchField(), QStringLiteral("gnome"));
        QCOMPARE(shown(dialog.list()), (QStringList{"Files", "Terminal"}));
        // From the search field, Down moves the current row from the first match, Files, to
        // Terminal.
        QTest::keyClick(dialog.searchField(), Qt::Key_Down);
        QCOMPARE(dialog.list()->currentItem()->text(), QStringLiteral("Terminal"));
        dialog.searchField()->clear();
        QTest::keyClicks(dialog.searchField(), QStringLiteral("nothing like it"));
        QVERIFY(shown(dialog.list()).isEmpty());
        // With no row visible there is nothing to choose, so the accept button is disabled.
        QVERIFY(!button(dialog, AppChooserDialog::acceptText)->isEnabled());
        dialog.searchField()->clear();
        QTest::keyClicks(dialog.searchField(), QStringLiteral("keepass"));
        QVERIFY(button(dialog, AppChooserDialog::acceptText)->isEnabled());
        // Return in the search field accepts the current row. Here that is the only match,
        // KeePassXC, whose desktop path becomes the chosen path.
        QTest::keyClick(dialog.searchField(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenPath(), QStringLiteral("/a/org.keepassxc.KeePassXC.desktop"));
    }

    void otherTakesAFile()
    {
        int asked = 0;
        std::optional<QString> answer;
        // The "Other..." callback counts its calls and returns `answer`. An empty optional acts as
        // a cancelled file choice.
        AppChooserDialog dialog(apps(), [&] {
            ++asked;
            return answer;
        });
        dialog.show();
        button(dialog, AppChooserDialog::otherText)->click(); // cancelled: the list stays
        QCOMPARE(asked, 1);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.chosenPath().isEmpty());
        // Once the callback gives a path, the click accepts the dialog at once with that path.
        answer = QStringLiteral("/opt/tool/tool.desktop");
        button(dialog, AppChooserDialog::otherText)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenPath(), QStringLiteral("/opt/tool/tool.desktop"));
    }
};

// Supplies main with an application object, which the widget dialog needs.
QTEST_MAIN(tst_AppChooserDialog)
#include "tst_AppChooserDialog.moc"
