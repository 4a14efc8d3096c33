#include "AlertPresenter.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

int WidgetAlertPresenter::runModal(const Alert& alert)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    if (!alert.icon.isNull()) {
        box.setIconPixmap(
            QPixmap::fromImage(alert.icon).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    box.setWindowTitle(QStringLiteral("varnok"));
    box.setText(alert.title);
    box.setInformativeText(alert.informativeText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The caller waits for the answer, the rest of varnok does not: the tray menu (Quit, Settings) still
    // opens. Modal to its own (absent) parent only, never to the whole application.
    box.setWindowModality(Qt::WindowModal);
    QList<QPushButton*> buttons;
    for (const QString& text : alert.buttons) {
        buttons.append(
            box.addButton(text, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.first());
    }
    QTimer poll;
    bool resolved = false;
    if (alert.resolvedWhen) {
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (alert.resolvedWhen()) {
                resolved = true;
                poll.stop();
                box.done(0);
            }
        });
        poll.start(1000);
    }
    box.exec();
    if (resolved) {
        return 0;
    }
    const int chosen = int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    // Closing the box without a button counts as the last, dismissing one.
    return chosen >= 0 ? chosen : int(buttons.size()) - 1;
}
