#pragma once

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>

class AppSettings;
class QAction;

// The settings window's frame: a normal top-level window (with a taskbar entry) around the settings view.
// Escape and Ctrl+W close it, Ctrl+M minimises it.
class SettingsWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize contentSize{730, 535};
    static constexpr QSize minimumContentSize{680, 480};

    // `menus` are the application menu's menus (owned elsewhere); `view` is the QML file of the settings
    // view, none for an empty frame.
    SettingsWindow(const QList<QMenu*>& menus, const QUrl& view, AppSettings* settings = nullptr,
                   QWidget* parent = nullptr);

    // Runs just before the window closes, by whatever path.
    std::function<void(SettingsWindow*)> onWillClose;

    // Brings the window forward: out of the taskbar if minimised, raised and focused.
    void bringForward();
    // Hands the settings view its model (the view's `viewModel` property).
    void setViewModel(QObject* model);
    // The window follows the pointer until the button is released (the window manager moves it).
    void startSystemMove();
    // Fills the screen's work area, or goes back to its size.
    void toggleZoom();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
