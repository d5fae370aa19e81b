// Lumora's application icon, for the window and its task bar entry. Main thread, after the
// QGuiApplication exists.
#pragma once

#include <QIcon>

namespace cli {

// The icon theme's "lumora" when the desktop has one (an installed copy, or a theme's own
// drawing of it), else the copy built into the executable.
QIcon applicationIcon();

}  // namespace cli
