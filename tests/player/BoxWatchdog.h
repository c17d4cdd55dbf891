#pragma once
// Presses Ok on the next modal message box and keeps what it showed; gives
// up after a few seconds, closing any box it finds, so a box that is not
// modal fails the test instead of hanging it.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace testsupport {

class BoxWatchdog {
public:
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QWidget* parent;
        Qt::TextFormat format;
        QPointer<QMessageBox> box;                   // null once that box is gone
        qint64 iconKey, buttonIconKey;               // cacheKey() of its pictures
    };
    std::optional<Seen> seen;

    BoxWatchdog() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = Seen{box->windowTitle(),
                            box->text(),
                            box->icon(),
                            box->standardButtons(),
                            box->parentWidget(),
                            box->textFormat(),
                            box,
                            box->iconPixmap().cacheKey(),
                            box->button(QMessageBox::Ok)->icon().cacheKey()};
                poll_.stop();
                box->button(QMessageBox::Ok)->click();
            } else if (++polls_ > 150) {
                poll_.stop();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* stray = qobject_cast<QMessageBox*>(w); stray && stray->isVisible()) stray->done(0);
            }
        });
        poll_.start(20);
    }

private:
    QTimer poll_;
    int polls_ = 0;
};

}  // namespace testsupport
