#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// Which renderer Qt Quick draws the drawer and the settings window with.
//
// Without a graphics device to render with, OpenGL is itself drawn by the processor (Mesa's llvmpipe):
// its context costs some 50 MB and most of a first frame, and every frame is drawn in full. Qt Quick's
// own software renderer then does better: it repaints only what changed and needs no context. None of
// our views uses a shader effect, so both renderers look the same.
namespace GraphicsChoice {

// The render devices this user can open (/dev/dri/renderD*, /dev/nvidiactl).
QStringList renderDevices();

// True when Qt Quick should use its software renderer. QT_QUICK_BACKEND, when set, is left to decide,
// and LIBGL_ALWAYS_SOFTWARE says that OpenGL would run on the processor whatever devices there are.
bool preferSoftware(const QProcessEnvironment& environment, const QStringList& renderDevices);

// Makes the choice for this process; call before the first Qt Quick window exists.
void apply();

} // namespace GraphicsChoice
