// The package's icon, which the program gives the application, so that both
// windows show it: drawn from its picture at the sizes the package installs,
// not left blank, and not replaced by a window of its own.
#include <QApplication>
#include <QIcon>
#include <QImage>

#include "PlayerFixture.h"
#include "app/ProgramIcon.h"
#include "card/CardOutputs.h"
#include "player/MatrixWindow.h"

namespace {

class ProgramIconTest : public testsupport::PlayerTest {};

TEST_F(ProgramIconTest, BothWindowsShowThePackagesPicture) {
    QApplication::setWindowIcon(app::ProgramIcon());
    Write("playlist.xml", testsupport::PlaylistXml("Liste", {}));
    Start();
    card::CardOutputs outputs;
    player::MatrixWindow matrix(outputs);
    for (QWidget* window : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&matrix)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QIcon icon = window->windowIcon();
        EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(48, 48), QSize(128, 128)}));
        for (int size : {48, 128}) {
            const QImage image = icon.pixmap(size).toImage();
            EXPECT_EQ(image.size(), QSize(size, size));
            // The matrix's dark face fills the middle of the picture.
            EXPECT_LT(image.pixelColor(size / 2, size / 2).lightness(), 80);
            EXPECT_GT(image.pixelColor(size / 2, size / 2).alpha(), 200);
        }
    }
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
