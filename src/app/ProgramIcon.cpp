/*
 * Builds one icon from two embedded PNG sizes, for Qt to choose from.
 */
#include "ProgramIcon.h"

namespace app {

QIcon ProgramIcon() {
    QIcon icon;
    for (const char* size : {"48x48", "128x128"})
        icon.addFile(QStringLiteral(":/icons/%1/led-matrix-player.png").arg(size));
    return icon;
}

}  // namespace app
