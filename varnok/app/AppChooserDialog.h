// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/xdg/InstalledAppScanner.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

// "Add App": the installed applications by their names and icons, with a search field, and a way to pick a
// desktop file from elsewhere. Hands back the chosen application's desktop file.
class AppChooserDialog : public QDialog {
    Q_OBJECT
public:
    // `chooseFile` asks for a desktop file outside the list; it runs while this dialog waits.
    AppChooserDialog(QList<DetectedApp> apps, std::function<std::optional<QString>()> chooseFile,
                     QWidget* parent = nullptr);

    // The desktop file of the application chosen; empty until one is.
    QString chosenPath() const { return m_chosen; }
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }

    static inline const QString acceptText = QStringLiteral("Add to Ignored");
    static inline const QString otherText = QStringLiteral("Other...");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter(const QString& text);
    void acceptCurrent();

    QList<DetectedApp> m_apps;
    std::function<std::optional<QString>()> m_chooseFile;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_accept = nullptr;
    QString m_chosen;
};
