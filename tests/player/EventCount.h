#pragma once
// Counts the events of one type a widget gets, as the pacing tests count
// paints and update requests.

#include <QEvent>
#include <QObject>

namespace testsupport {

class EventCount : public QObject {
public:
    EventCount(QObject& target, QEvent::Type type) : type_(type) { target.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

}  // namespace testsupport
