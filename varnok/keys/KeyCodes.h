#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Key codes and modifier bits as they are stored in the settings and used by the drawer's key handling
// (the codes of a US keyboard layout), and their translation to Qt's keys. Qt's Control is what the rest of
// varnok calls Command: the shortcut modifier of the platform.
namespace KeyCodes {

// Key codes.
inline constexpr quint16 a = 0;
inline constexpr quint16 v = 9;
inline constexpr quint16 p = 35;
inline constexpr quint16 returnKey = 36;
inline constexpr quint16 tab = 48;
inline constexpr quint16 space = 49;
inline constexpr quint16 deleteKey = 51;         // Backspace
inline constexpr quint16 forwardDeleteKey = 117; // Delete
inline constexpr quint16 escape = 53;
inline constexpr quint16 command = 55;
inline constexpr quint16 shift = 56;
inline constexpr quint16 capsLock = 57;
inline constexpr quint16 option = 58;
inline constexpr quint16 control = 59;
inline constexpr quint16 leftArrow = 123;
inline constexpr quint16 rightArrow = 124;
inline constexpr quint16 downArrow = 125;
inline constexpr quint16 upArrow = 126;

// Modifier bits.
inline constexpr quint32 capsLockMask = 0x10000;
inline constexpr quint32 shiftMask = 0x20000;
inline constexpr quint32 controlMask = 0x40000;
inline constexpr quint32 optionMask = 0x80000;
inline constexpr quint32 commandMask = 0x100000;

// The Qt key for a key code, or nothing for a code without a key on Linux keyboards.
std::optional<int> qtKey(quint16 keyCode);
// The key code of a Qt key, or nothing when it has none.
std::optional<quint16> keyCode(int qtKey);
// The key code of a physical key, by the scan code that Linux keyboards report for it (the kernel's key
// number + 8, as X11 and Wayland give it), whatever the layout and the modifiers held; nothing for a key
// without a code.
std::optional<quint16> keyCodeForScanCode(quint32 scanCode);
// Command, Shift, Option and Control as Qt modifiers; other bits (Caps Lock, Function) are dropped.
Qt::KeyboardModifiers qtModifiers(quint32 mask);
quint32 modifierMask(Qt::KeyboardModifiers modifiers);

// The digit 1 to 9 a quick-paste key code stands for, or nothing.
std::optional<int> quickPasteDigit(quint16 keyCode);

// Names as shown on key caps: the key's name ("V", "Return", "F5"; a key that prints a symbol shows the
// symbol of the user's layout where the platform told it, else the US layout's: "=", "/") and the
// platform's names of the modifiers in a mask, in the order Linux desktops show them: Shift, Ctrl, Alt,
// Super.
QString keyName(quint16 keyCode);
// The keys whose label depends on the keyboard layout (the symbol keys of the main block).
QList<quint16> layoutDependentKeyCodes();
// The physical key of a key code: the scan code (kernel key number + 8) that keyCodeForScanCode() maps to
// it, or nothing.
std::optional<quint32> scanCodeForKeyCode(quint16 keyCode);
// The labels that the user's keyboard layout prints on the layout-dependent keys, by key code, as the
// platform read them at start; the application's one table of them, set on the main thread.
void setLayoutLabels(const QHash<quint16, QString>& labels);
QStringList modifierNames(quint32 mask);
QString modifierName(quint32 modifierBit);
// A whole shortcut as menus show it: "Shift+Super+V".
QString shortcutText(quint32 mask, quint16 keyCode);

} // namespace KeyCodes
