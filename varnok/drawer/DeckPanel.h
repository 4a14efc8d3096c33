#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickView>

#include <functional>
#include <memory>

class AppSettings;
class DeckDrawerViewModel;
class DeckKeyRouter;
class QPropertyAnimation;

// The drawer's window: a frameless panel above everything at the bottom of the screen that holds the
// pointer. Its content slides up inside the window when shown and down when hidden.
class DeckPanel : public QQuickView {
    Q_OBJECT
    // 0: the content is in place; 1: it is below the window's bottom edge.
    Q_PROPERTY(qreal slide READ slide WRITE setSlide NOTIFY slideChanged)
    // The height the window has grown by above the drawer, to hold a popover.
    Q_PROPERTY(int roomAbove READ roomAbove NOTIFY roomAboveChanged)

public:
    static constexpr int height = 340;
    static constexpr int sideMargin = 16;
    static constexpr int bottomMargin = 4;
    static constexpr int showDurationMs = 240;
    static constexpr int hideDurationMs = 180;
    static constexpr int activationGraceMs = 600;

    explicit DeckPanel(AppSettings* settings = nullptr, QQmlEngine* engine = nullptr);
    ~DeckPanel() override;

    // The drawer's place on a screen with the given geometry (Qt's coordinates: y downwards).
    static QRect drawerGeometry(const QRect& screen);

    void setViewModel(DeckDrawerViewModel* model);
    void setBarModel(QObject* model);
    void setKeyRouter(DeckKeyRouter* router) { m_router = router; }
    // Runs when the panel loses the focus to another application.
    std::function<void()> onFocusLost;

    void showDrawer(QScreen* screen);
    // Draws the drawer once where nobody sees it and without taking the focus, so that the first real
    // showing finds the graphics set up (on a software renderer that is most of a first frame's time).
    // Returns once the frame is on screen, or after `timeoutMs`.
    void warmUp(QScreen* screen, int timeoutMs = 3000);
    // Where the window manager does not put the drawer where it asks (a Wayland compositor centres the
    // floating windows of XWayland), the window fills the screen from its top down, clear and letting the
    // pointer through everywhere but the drawer at its bottom: centred, it is where it should be.
    void setFillsScreen(bool fills) { m_fillsScreen = fills; }
    void hideDrawer(bool immediately, std::function<void()> completion = {});
    bool isShowing() const { return isVisible() && !m_hiding; }

    qreal slide() const { return m_slide; }
    void setSlide(qreal slide);
    // Moves the keyboard focus to the search field with the caret at the end.
    void focusSearchField();
    // The place of an open popover relative to the drawer's top left corner; an empty rectangle when it
    // closes. A popover reaching above the drawer makes the window grow upwards while it is open, the
    // drawer staying where it is.
    Q_INVOKABLE void setPopoverArea(const QRectF& area);
    int roomAbove() const { return m_roomAbove; }

Q_SIGNALS:
    void slideChanged();
    void roomAboveChanged();
    void hidden();

protected:
    bool event(QEvent* event) override;

private:
    bool routeKey(QKeyEvent* event);
    void updateMask();
    void setRoomAbove(int room);
    // Where the keyboard focus is: in a text field (the search field among them), in an open popover.
    bool focusInTextField() const;
    bool focusInPopover() const;

    QPointer<DeckDrawerViewModel> m_model;
    DeckKeyRouter* m_router = nullptr;
    std::unique_ptr<QPropertyAnimation> m_animation;
    std::function<void()> m_pendingCompletion;
    QElapsedTimer m_shownAt;
    QRectF m_popoverArea; // relative to the drawer's top left corner
    int m_roomAbove = 0;
    bool m_fillsScreen = false;
    int m_screenRoom = 0; // the room above the drawer when the window fills the screen
    qreal m_slide = 1;
    bool m_hiding = false;
    bool m_warmingUp = false;
};
