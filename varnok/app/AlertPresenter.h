#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// A modal question to the user: a warning with a title, an explanation and buttons, the first of which is
// the default.
struct Alert {
    QString title;
    QString informativeText;
    QStringList buttons;
    QImage icon; // none: the standard warning icon
    // Asked about once a second while the alert is up; true closes it as if the first button was chosen.
    std::function<bool()> resolvedWhen;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert above every other window and waits for the answer: the index of the chosen button.
    virtual int runModal(const Alert& alert) = 0;
};

// Alerts as message boxes that stay above other applications' windows.
class WidgetAlertPresenter : public AlertPresenter {
public:
    int runModal(const Alert& alert) override;
};
