#include "DeckPanel.h"

#include "DeckDrawerViewModel.h"
#include "DeckKeyRouter.h"
#include "keys/KeyCodes.h"
#include "theme/DeckTheme.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
constexpr quint16 noKeyCode = 0xFFFF;
constexpr qreal cornerRadius = 24;
constexpr qreal popoverCornerRadius = 12;
constexpr int popoverSpare = 8;
} // namespace

DeckPanel::DeckPanel(AppSettings* settings, QQmlEngine* engine)
    : QQuickView(engine, nullptr)
    , m_animation(std::make_unique<QPropertyAnimation>(this, "slide"))
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("varnok"));
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    this->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(static_cast<QObject*>(this))}});
    setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Drawer/DeckDrawerView.qml")));
    DeckTheme::useSettings(*this->engine(), settings);

    connect(m_animation.get(), &QPropertyAnimation::finished, this, [this] {
        if (m_hiding) {
            hideDrawer(true);
        }
    });
    // Another application took the focus: the drawer gives way (our own settings window or alerts do not
    // count).
    // A window manager may make the window smaller than asked; the slab stays at its bottom.
    connect(this, &QWindow::heightChanged, this, &DeckPanel::updateMask);
    connect(this, &QWindow::activeChanged, this, [this] {
        if (isActive() || !isVisible() || m_hiding) {
            return;
        }
        // While the window manager is still settling the focus after the show (a busy machine, the key grab
        // of the shortcut ending), losing it is not the user's doing: ask for it again.
        if (m_shownAt.isValid() && m_shownAt.elapsed() < activationGraceMs) {
            QTimer::singleShot(50, this, [this] {
                if (isVisible() && !m_hiding && !isActive()) {
                    requestActivate();
                }
            });
            return;
        }
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !m_hiding && !isActive() && !QGuiApplication::focusWindow() && onFocusLost) {
                onFocusLost();
            }
        });
    });
}

DeckPanel::~DeckPanel() = default;

QRect DeckPanel::drawerGeometry(const QRect& screen)
{
    return QRect(screen.left() + sideMargin, screen.top() + screen.height() - bottomMargin - height,
                 screen.width() - 2 * sideMargin, height);
}

void DeckPanel::setViewModel(DeckDrawerViewModel* model)
{
    m_model = model;
    if (QQuickItem* root = rootObject()) {
        root->setProperty("viewModel", QVariant::fromValue(static_cast<QObject*>(model)));
    }
}

void DeckPanel::setBarModel(QObject* model)
{
    if (QQuickItem* root = rootObject()) {
        root->setProperty("barModel", QVariant::fromValue(model));
    }
}

void DeckPanel::setSlide(qreal slide)
{
    if (qFuzzyCompare(m_slide, slide)) {
        return;
    }
    m_slide = slide;
    updateMask();
    Q_EMIT slideChanged();
}

void DeckPanel::updateMask()
{
    // Without a compositor the window's clear parts would show black: only the slab is part of the window.
    // The slab sits at the window's bottom, also when the window manager made the window smaller than asked.
    const int windowHeight = QQuickView::height();
    const qreal top = windowHeight - height + m_slide * height;
    if (m_slide * height >= height - 1 || m_warmingUp) {
        setMask(QRegion(0, windowHeight - 1, 1, 1));
        return;
    }
    const auto rounded = [](const QRectF& rect, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return QRegion(path.toFillPolygon().toPolygon());
    };
    // The two shapes are joined as regions: as one path, the part where they overlap would cancel out.
    QRegion shape = rounded(QRectF(0, top, width(), height), cornerRadius);
    if (!m_popoverArea.isEmpty()) {
        shape += rounded(m_popoverArea.translated(0, top), popoverCornerRadius);
    }
    setMask(shape.intersected(QRect(0, 0, width(), windowHeight)));
}

void DeckPanel::setRoomAbove(int room)
{
    if (room == m_roomAbove) {
        return;
    }
    const QRect drawer = geometry().adjusted(0, m_roomAbove, 0, 0);
    m_roomAbove = room;
    setGeometry(drawer.adjusted(0, -room, 0, 0));
    Q_EMIT roomAboveChanged();
}

void DeckPanel::setPopoverArea(const QRectF& area)
{
    m_popoverArea = area.isEmpty() ? QRectF() : area;
    // A few pixels to spare, so that the popover is not pushed or shrunk to fit the window.
    setRoomAbove(std::max(
        m_screenRoom,
        m_popoverArea.isEmpty() ? 0 : std::max(0, int(std::ceil(-m_popoverArea.top())) + popoverSpare)));
    updateMask();
}

void DeckPanel::showDrawer(QScreen* screen)
{
    if (!screen) {
        return;
    }
    m_hiding = false;
    m_animation->stop();
    m_popoverArea = QRectF();
    setRoomAbove(0);
    const QRect drawer = drawerGeometry(screen->geometry());
    setGeometry(drawer);
    m_screenRoom = m_fillsScreen ? drawer.top() - screen->geometry().top() : 0;
    setRoomAbove(m_screenRoom);
    setSlide(1);
    updateMask();
    show();
    raise();
    requestActivate();
    m_shownAt.start();
    m_animation->setDuration(showDurationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(m_slide);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void DeckPanel::warmUp(QScreen* screen, int timeoutMs)
{
    if (!screen || isVisible()) {
        return;
    }
    const Qt::WindowFlags shownFlags = flags();
    m_warmingUp = true;
    // Out of the window manager's hands while it warms up: a managed window, even one that takes no focus, is
    // given the focus on some desktops (sway) as soon as it is mapped, and the desktop's record of who has it
    // can then outlive the window.
    setFlags(shownFlags | Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
    // Beyond the screen's far corner, one pixel wide.
    QRect place = drawerGeometry(screen->geometry());
    place.moveTopLeft(screen->virtualGeometry().bottomRight() + QPoint(1, 1));
    setGeometry(place);
    m_slide = 0;
    updateMask();
    QEventLoop loop;
    const auto drawn = connect(this, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(drawn);
    hide();
    m_warmingUp = false;
    setFlags(shownFlags);
    setSlide(1);
    updateMask();
}

void DeckPanel::hideDrawer(bool immediately, std::function<void()> completion)
{
    if (completion) {
        m_pendingCompletion = std::move(completion);
    }
    if (!isVisible()) {
        m_hiding = false;
        if (auto done = std::exchange(m_pendingCompletion, {})) {
            done();
        }
        return;
    }
    if (!immediately && !m_hiding) {
        m_hiding = true;
        m_animation->stop();
        m_animation->setDuration(hideDurationMs);
        m_animation->setEasingCurve(QEasingCurve::InCubic);
        m_animation->setStartValue(m_slide);
        m_animation->setEndValue(1.0);
        m_animation->start();
        return;
    }
    if (!immediately) {
        return; // already sliding away; the animation's end finishes the hide
    }
    m_animation->stop();
    m_hiding = false;
    hide();
    m_popoverArea = QRectF();
    setRoomAbove(0);
    setSlide(1);
    Q_EMIT hidden();
    if (auto done = std::exchange(m_pendingCompletion, {})) {
        done();
    }
}

void DeckPanel::focusSearchField()
{
    QQuickItem* root = rootObject();
    auto* field = root ? root->property("searchField").value<QQuickItem*>() : nullptr;
    if (!field) {
        return;
    }
    field->forceActiveFocus();
    field->setProperty("cursorPosition", field->property("text").toString().size());
}

bool DeckPanel::focusInTextField() const
{
    const QQuickItem* focus = activeFocusItem();
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

bool DeckPanel::focusInPopover() const
{
    const QQuickItem* root = rootObject();
    const auto* layer = root ? root->property("popupLayer").value<QQuickItem*>() : nullptr;
    if (!layer) {
        return false;
    }
    for (const QQuickItem* item = activeFocusItem(); item; item = item->parentItem()) {
        if (item == layer) {
            return true;
        }
    }
    return false;
}

bool DeckPanel::routeKey(QKeyEvent* event)
{
    // An open popover (a form) keeps all of its keys, Escape closing it.
    if (focusInPopover()) {
        return false;
    }
    const quint16 code = KeyCodes::keyCode(event->key()).value_or(noKeyCode);
    const quint32 modifiers = KeyCodes::modifierMask(event->modifiers());
    return m_router && m_router->route(code, modifiers, event->text(), focusInTextField());
}

bool DeckPanel::event(QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_hiding) {
        return QQuickView::event(event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (routeKey(key)) {
        key->accept();
        return true;
    }
    key->ignore();
    const bool handled = QQuickView::event(event);
    if (!key->isAccepted() && !focusInTextField() && !focusInPopover() && m_model) {
        const quint16 code = KeyCodes::keyCode(key->key()).value_or(noKeyCode);
        if (m_model->handleKey(code, KeyCodes::modifierMask(key->modifiers()), key->text())) {
            key->accept();
            return true;
        }
    }
    return handled;
}
