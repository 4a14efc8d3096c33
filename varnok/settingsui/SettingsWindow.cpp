/*
 * Builds the settings window: the application menus, a central QML view (or an empty widget),
 * Escape to close, and a position centred on the primary screen. It also offers helpers to bring
 * the window forward, move it with the pointer and zoom it. setViewModel only works once the QML
 * root object exists. onWillClose runs on every close.
 */
#include "SettingsWindow.h"

#include "AppIconImageProvider.h"
#include "theme/DeckTheme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

SettingsWindow::SettingsWindow(const QList<QMenu*>& menus, const QUrl& view, AppSettings* settings,
                               QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("varnok Settings"));
    setObjectName(QStringLiteral("settingsWindow"));
    resize(contentSize);
    setMinimumSize(minimumContentSize);

    // The application menu goes to the desktop's global menu bar where there is one; its key equivalents work
    // in the window either way.
    auto* bar = new QMenuBar(this);
    bar->setNativeMenuBar(true);
    for (QMenu* menu : menus) {
        bar->addMenu(menu);
        // Adding the menus' actions to the window itself keeps their shortcuts working whether the
        // bar is exported or hidden.
        addActions(menu->actions());
    }
    setMenuBar(bar);
    // Where no global menu bar exists the in-window bar is hidden, so the menus are reached only
    // through their shortcuts.
    if (!bar->isNativeMenuBar()) {
        bar->hide();
    }

    if (view.isEmpty()) {
        setCentralWidget(new QWidget(this));
    } else {
        auto* quick = new QQuickWidget(this);
        quick->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        quick->engine()->addImageProvider(QStringLiteral("appicon"), new AppIconImageProvider);
        quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick->setSource(view);
        DeckTheme::useSettings(*quick->engine(), settings);
        setCentralWidget(quick);
    }

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Centring uses the size set by resize above. Without a primary screen the window keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void SettingsWindow::bringForward()
{
    if (isMinimized()) {
        // Only the minimised bit is cleared, so a maximised window comes back maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    activateWindow();
}

void SettingsWindow::setViewModel(QObject* model)
{
    // With an empty view, or before the QML has loaded, there is no root object and the model is
    // dropped without notice.
    if (auto* quick = qobject_cast<QQuickWidget*>(centralWidget()); quick && quick->rootObject()) {
        quick->rootObject()->setProperty("viewModel", QVariant::fromValue(model));
    }
}

void SettingsWindow::startSystemMove()
{
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}

void SettingsWindow::toggleZoom()
{
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    if (onWillClose) {
        // The hook runs before the event is accepted, and the close always goes ahead.
        onWillClose(this);
    }
    event->accept();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Catches an Escape press that reaches the window itself, alongside the QShortcut made in the
    // constructor.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
