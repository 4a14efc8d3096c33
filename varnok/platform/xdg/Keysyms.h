#pragma once

#include <Qt>

// Qt keys as keysyms, the names of keys that X11 and the xkb keymaps of Wayland share.
namespace Keysyms {

// The keysym a Qt key produces without Shift, or 0 when there is none.
quint32 forQtKey(int key);

} // namespace Keysyms
