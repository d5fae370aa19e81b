/*
 * Looks the icon up in the desktop theme, else the embedded resource.
 */
#include "AppIcon.h"

namespace cli {

QIcon applicationIcon() {
    return QIcon::fromTheme(QStringLiteral("lumora"), QIcon(QStringLiteral(":/icons/lumora.svg")));
}

}  // namespace cli
