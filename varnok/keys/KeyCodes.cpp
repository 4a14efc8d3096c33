/*
 * Translates between stored key codes, Qt keys, scan codes and display names. One static table of
 * code-to-key pairs drives both directions: qtKey() scans it linearly, while keyCode() and
 * keyCodeForScanCode() go through a reverse hash built once from it. Modifier masks and Qt
 * modifiers convert through one four-entry list, and the order of that list also sets the order of
 * names in shortcut text. keyName() tries, in turn, the layout labels given to setLayoutLabels(),
 * the US symbols and named keys, the function keys, and a table of letters, digits and the
 * remaining keys.
 */
#include "KeyCodes.h"

#include <QHash>

#include <array>
#include <utility>

namespace KeyCodes {
namespace {

// Key code → Qt key, for every key of a US layout that Linux keyboards have.
constexpr std::pair<quint16, int> table[] = {
    {0, Qt::Key_A},         {1, Qt::Key_S},          {2, Qt::Key_D},
    {3, Qt::Key_F},         {4, Qt::Key_H},          {5, Qt::Key_G},
    {6, Qt::Key_Z},         {7, Qt::Key_X},          {8, Qt::Key_C},
    {9, Qt::Key_V},         {11, Qt::Key_B},         {12, Qt::Key_Q},
    {13, Qt::Key_W},        {14, Qt::Key_E},         {15, Qt::Key_R},
    {16, Qt::Key_Y},        {17, Qt::Key_T},         {18, Qt::Key_1},
    {19, Qt::Key_2},        {20, Qt::Key_3},         {21, Qt::Key_4},
    {22, Qt::Key_6},        {23, Qt::Key_5},         {24, Qt::Key_Equal},
    {25, Qt::Key_9},        {26, Qt::Key_7},         {27, Qt::Key_Minus},
    {28, Qt::Key_8},        {29, Qt::Key_0},         {30, Qt::Key_BracketRight},
    {31, Qt::Key_O},        {32, Qt::Key_U},         {33, Qt::Key_BracketLeft},
    {34, Qt::Key_I},        {35, Qt::Key_P},         {36, Qt::Key_Return},
    {37, Qt::Key_L},        {38, Qt::Key_J},         {39, Qt::Key_Apostrophe},
    {40, Qt::Key_K},        {41, Qt::Key_Semicolon}, {42, Qt::Key_Backslash},
    {43, Qt::Key_Comma},    {44, Qt::Key_Slash},     {45, Qt::Key_N},
    {46, Qt::Key_M},        {47, Qt::Key_Period},    {48, Qt::Key_Tab},
    {49, Qt::Key_Space},    {50, Qt::Key_QuoteLeft}, {51, Qt::Key_Backspace},
    {53, Qt::Key_Escape},   {55, Qt::Key_Control},   {56, Qt::Key_Shift},
    {57, Qt::Key_CapsLock}, {58, Qt::Key_Alt},       {59, Qt::Key_Meta},
    {65, Qt::Key_Period},   {67, Qt::Key_Asterisk},  {69, Qt::Key_Plus},
    {71, Qt::Key_NumLock},  {75, Qt::Key_Slash},     {76, Qt::Key_Enter},
    {78, Qt::Key_Minus},    {96, Qt::Key_F5},        {97, Qt::Key_F6},
    {98, Qt::Key_F7},       {99, Qt::Key_F3},        {100, Qt::Key_F8},
    {101, Qt::Key_F9},      {103, Qt::Key_F11},      {105, Qt::Key_F13},
    {107, Qt::Key_F14},     {109, Qt::Key_F10},      {111, Qt::Key_F12},
    {113, Qt::Key_F15},     {114, Qt::Key_Insert},   {115, Qt::Key_Home},
    {116, Qt::Key_PageUp},  {117, Qt::Key_Delete},   {118, Qt::Key_F4},
    {119, Qt::Key_End},     {120, Qt::Key_F2},       {121, Qt::Key_PageDown},
    {122, Qt::Key_F1},      {123, Qt::Key_Left},     {124, Qt::Key_Right},
    {125, Qt::Key_Down},    {126, Qt::Key_Up},       {106, Qt::Key_F16},
    {64, Qt::Key_F17},      {79, Qt::Key_F18},       {80, Qt::Key_F19},
    {90, Qt::Key_F20},      {10, Qt::Key_section},   {54, Qt::Key_Control},
    {60, Qt::Key_Shift},    {61, Qt::Key_Alt},       {62, Qt::Key_Meta},
};

// Builds the reverse map once, on first use (a function-local static), and returns that same table
// on every later call.
const QHash<int, quint16>& codesByKey()
{
    // The first code of a key wins: the main block's keys before the keypad's and the right-hand modifiers.
    static const QHash<int, quint16> codes = [] {
        QHash<int, quint16> result;
        for (const auto& [code, key] : table) {
            // Several codes share a Qt key, and only the first met is inserted. E.g. Key_Minus
            // appears at 27 and at 78; the loop meets 27 first, so keyCode(Qt::Key_Minus) gives 27
            // and 78 is never a value here.
            if (!result.contains(key)) {
                result.insert(key, code);
            }
        }
        return result;
    }();
    return codes;
}

// Pairs a bit of the stored masks with its Qt modifier and its shown name. In the list below, the
// stored Command bit becomes Qt's Control (shown "Ctrl") and the stored Control bit becomes Qt's
// Meta (shown "Super"). Caps Lock has no entry.
struct Modifier {
    quint32 bit;
    Qt::KeyboardModifier qt;
    const char* name;
};
// In the order Linux desktops show modifiers: "Shift+Ctrl+Alt+Super+K".
constexpr std::array<Modifier, 4> modifiers{{
    {shiftMask, Qt::ShiftModifier, "Shift"},
    {commandMask, Qt::ControlModifier, "Ctrl"},
    {optionMask, Qt::AltModifier, "Alt"},
    {controlMask, Qt::MetaModifier, "Super"},
}};

} // namespace

// A linear scan in which each code appears once, so 78 gives Key_Minus even though
// keyCode(Key_Minus) goes back to 27. Codes missing from the table, such as 52, give nothing.
std::optional<int> qtKey(quint16 keyCode)
{
    for (const auto& [code, key] : table) {
        if (code == keyCode) {
            return key;
        }
    }
    return std::nullopt;
}

// qtKey(keyCode(k)) returns k for any key in the table. keyCode(qtKey(c)) can return a different
// code than c when c is one of a shared key's later codes, e.g. 54 comes back as 55.
std::optional<quint16> keyCode(int qtKey)
{
    const auto it = codesByKey().constFind(qtKey);
    return it == codesByKey().cend() ? std::nullopt : std::optional<quint16>(*it);
}

// Sets each Qt modifier whose bit is in the mask and ignores other bits, capsLockMask among them.
// E.g. shiftMask | commandMask (0x120000) gives ShiftModifier | ControlModifier.
Qt::KeyboardModifiers qtModifiers(quint32 mask)
{
    Qt::KeyboardModifiers result;
    for (const Modifier& modifier : modifiers) {
        if (mask & modifier.bit) {
            result |= modifier.qt;
        }
    }
    return result;
}

// The inverse: Qt modifiers other than the four listed (such as the keypad flag) add no bit, so a
// mask made here never carries capsLockMask.
quint32 modifierMask(Qt::KeyboardModifiers qt)
{
    quint32 mask = 0;
    for (const Modifier& modifier : modifiers) {
        if (qt & modifier.qt) {
            mask |= modifier.bit;
        }
    }
    return mask;
}

// The array is indexed by digit minus one and lists codes in key order 1 to 9, not in code order.
// Code 23 sits at index 4 and gives 5, and code 22 sits at index 5 and gives 6. Code 29 (Key_0)
// and any code outside the array give nothing.
std::optional<int> quickPasteDigit(quint16 keyCode)
{
    static constexpr std::array<quint16, 9> digits{18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] == keyCode) {
            return int(i) + 1;
        }
    }
    return std::nullopt;
}

namespace {
// The one mutable table of layout labels, empty until setLayoutLabels() runs. keyName() reads it
// and setLayoutLabels() replaces it, with no locking here.
QHash<quint16, QString>& layoutLabels()
{
    static QHash<quint16, QString> labels;
    return labels;
}

// The symbol keys of a US layout, and the keys with a name of their own beyond the letters and digits.
const QHash<quint16, QString>& usSymbolsAndNamedKeys()
{
    // The first twelve entries are exactly the codes layoutDependentKeyCodes() returns. Left and
    // right modifier codes share one name, e.g. 55 and 54 are both "Ctrl".
    static const QHash<quint16, QString> names{
        {24, QStringLiteral("=")},          {27, QStringLiteral("-")},
        {30, QStringLiteral("]")},          {33, QStringLiteral("[")},
        {39, QStringLiteral("'")},          {41, QStringLiteral(";")},
        {42, QStringLiteral("\\")},         {43, QStringLiteral(",")},
        {44, QStringLiteral("/")},          {47, QStringLiteral(".")},
        {50, QStringLiteral("`")},          {10, QStringLiteral("§")},
        {51, QStringLiteral("Backspace")},  {117, QStringLiteral("Delete")},
        {114, QStringLiteral("Insert")},    {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")},       {116, QStringLiteral("Page Up")},
        {121, QStringLiteral("Page Down")}, {76, QStringLiteral("Enter")},
        {71, QStringLiteral("Num Lock")},   {65, QStringLiteral("Keypad .")},
        {67, QStringLiteral("Keypad *")},   {69, QStringLiteral("Keypad +")},
        {75, QStringLiteral("Keypad /")},   {78, QStringLiteral("Keypad -")},
        {57, QStringLiteral("Caps Lock")},  {55, QStringLiteral("Ctrl")},
        {54, QStringLiteral("Ctrl")},       {56, QStringLiteral("Shift")},
        {60, QStringLiteral("Shift")},      {58, QStringLiteral("Alt")},
        {61, QStringLiteral("Alt")},        {59, QStringLiteral("Super")},
        {62, QStringLiteral("Super")},
    };
    return names;
}
} // namespace

QList<quint16> layoutDependentKeyCodes()
{
    // The same twelve codes as the symbol entries of the US names table, so a layout label for one
    // of them is found in keyName() before its US symbol.
    return {24, 27, 30, 33, 39, 41, 42, 43, 44, 47, 50, 10};
}

void setLayoutLabels(const QHash<quint16, QString>& labels)
{
    // Replaces the whole table rather than merging, so a code absent from the new labels falls
    // back to the US name.
    layoutLabels() = labels;
}

QString keyName(quint16 keyCode)
{
    // Each step wins over the later ones, so a layout label shadows even a named key. E.g. code 96
    // has no label and no US name; qtKey gives Key_F5, and Key_F5 - Key_F1 + 1 = 5 makes "F5".
    if (const auto it = layoutLabels().constFind(keyCode); it != layoutLabels().cend()) {
        return *it;
    }
    if (const auto it = usSymbolsAndNamedKeys().constFind(keyCode); it != usSymbolsAndNamedKeys().cend()) {
        return *it;
    }
    // Function keys: "F1" … "F20".
    if (const auto key = qtKey(keyCode); key && *key >= Qt::Key_F1 && *key <= Qt::Key_F35) {
        return QStringLiteral("F%1").arg(*key - Qt::Key_F1 + 1);
    }
    static const QHash<quint16, QString> names = [] {
        QHash<quint16, QString> result;
        // Codes 0 to 9 take the letters in this string's order, matching the first ten table
        // entries (0 is A, 9 is V).
        const QString letters = QStringLiteral("ASDFHGZXCV");
        for (int i = 0; i < letters.size(); ++i) {
            result.insert(quint16(i), letters.mid(i, 1));
        }
        const QList<std::pair<quint16, const char*>> rest{
            {11, "B"},      {12, "Q"},   {13, "W"},  {14, "E"},  {15, "R"},  {16, "Y"},  {17, "T"},
            {18, "1"},      {19, "2"},   {20, "3"},  {21, "4"},  {22, "6"},  {23, "5"},  {25, "9"},
            {26, "7"},      {28, "8"},   {29, "0"},  {31, "O"},  {32, "U"},  {34, "I"},  {35, "P"},
            {36, "Return"}, {37, "L"},   {38, "J"},  {40, "K"},  {45, "N"},  {46, "M"},  {48, "Tab"},
            {49, "Space"},  {53, "Esc"}, {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
        };
        for (const auto& [code, name] : rest) {
            result.insert(code, QString::fromUtf8(name));
        }
        return result;
    }();
    // A code found in no table, such as 52, becomes "Key 52" rather than an empty name.
    return names.value(keyCode, QStringLiteral("Key ") + QString::number(keyCode));
}

// Names follow the modifier list's order, not the bit order: a mask of controlMask | shiftMask
// gives "Shift" then "Super".
QStringList modifierNames(quint32 mask)
{
    QStringList names;
    for (const Modifier& modifier : modifiers) {
        if (mask & modifier.bit) {
            names.append(QString::fromLatin1(modifier.name));
        }
    }
    return names;
}

QString modifierName(quint32 modifierBit)
{
    // Only the first name is kept. A mask with no listed bit (0, or capsLockMask alone) gives an
    // empty string through value(0).
    return modifierNames(modifierBit).value(0);
}

QString shortcutText(quint32 mask, quint16 keyCode)
{
    // Modifier names, then the key name, joined with '+'. E.g. shiftMask | controlMask with code 9
    // gives "Shift+Super+V", and a mask of 0 gives just "V".
    return (modifierNames(mask) << keyName(keyCode)).join(u'+');
}

// Goes from scan code to Qt key, then through keyCode(), so a key listed twice in the code table
// resolves to its first code. Scan codes not in this hash give nothing. E.g. scan 38 gives Key_A,
// then code 0.
std::optional<quint16> keyCodeForScanCode(quint32 scanCode)
{
    // Each physical key by what it carries on a US keyboard.
    static const QHash<quint32, int> keys{
        {9, Qt::Key_Escape},     {10, Qt::Key_1},           {11, Qt::Key_2},
        {12, Qt::Key_3},         {13, Qt::Key_4},           {14, Qt::Key_5},
        {15, Qt::Key_6},         {16, Qt::Key_7},           {17, Qt::Key_8},
        {18, Qt::Key_9},         {19, Qt::Key_0},           {20, Qt::Key_Minus},
        {21, Qt::Key_Equal},     {22, Qt::Key_Backspace},   {23, Qt::Key_Tab},
        {24, Qt::Key_Q},         {25, Qt::Key_W},           {26, Qt::Key_E},
        {27, Qt::Key_R},         {28, Qt::Key_T},           {29, Qt::Key_Y},
        {30, Qt::Key_U},         {31, Qt::Key_I},           {32, Qt::Key_O},
        {33, Qt::Key_P},         {34, Qt::Key_BracketLeft}, {35, Qt::Key_BracketRight},
        {36, Qt::Key_Return},    {38, Qt::Key_A},           {39, Qt::Key_S},
        {40, Qt::Key_D},         {41, Qt::Key_F},           {42, Qt::Key_G},
        {43, Qt::Key_H},         {44, Qt::Key_J},           {45, Qt::Key_K},
        {46, Qt::Key_L},         {47, Qt::Key_Semicolon},   {48, Qt::Key_Apostrophe},
        {49, Qt::Key_QuoteLeft}, {51, Qt::Key_Backslash},   {52, Qt::Key_Z},
        {53, Qt::Key_X},         {54, Qt::Key_C},           {55, Qt::Key_V},
        {56, Qt::Key_B},         {57, Qt::Key_N},           {58, Qt::Key_M},
        {59, Qt::Key_Comma},     {60, Qt::Key_Period},      {61, Qt::Key_Slash},
        {65, Qt::Key_Space},     {67, Qt::Key_F1},          {68, Qt::Key_F2},
        {69, Qt::Key_F3},        {70, Qt::Key_F4},          {71, Qt::Key_F5},
        {72, Qt::Key_F6},        {73, Qt::Key_F7},          {74, Qt::Key_F8},
        {75, Qt::Key_F9},        {76, Qt::Key_F10},         {95, Qt::Key_F11},
        {96, Qt::Key_F12},       {110, Qt::Key_Home},       {111, Qt::Key_Up},
        {112, Qt::Key_PageUp},   {113, Qt::Key_Left},       {114, Qt::Key_Right},
        {115, Qt::Key_End},      {116, Qt::Key_Down},       {117, Qt::Key_PageDown},
        {119, Qt::Key_Delete},
    };
    const auto it = keys.constFind(scanCode);
    return it == keys.cend() ? std::nullopt : keyCode(*it);
}

std::optional<quint32> scanCodeForKeyCode(quint16 keyCode)
{
    // Tries every scan code from 8 to 255 through keyCodeForScanCode(), up to 248 lookups per
    // call, and returns the lowest one that maps to the code. A code that no listed scan code
    // reaches, such as 78, gives nothing.
    for (quint32 scanCode = 8; scanCode < 256; ++scanCode) {
        if (keyCodeForScanCode(scanCode) == keyCode) {
            return scanCode;
        }
    }
    return std::nullopt;
}

} // namespace KeyCodes
