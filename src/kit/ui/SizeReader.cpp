#include "kit/ui/SizeReader.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kit::ui {

namespace {

class SizeWatcher : public QObject {
public:
    // Not a child of the widget, so it outlives the widget's children and still sees its end.
    SizeWatcher(QWidget* widget, rx::Observer<QSize> observer)
        : observer_(std::move(observer)), last_(widget->size()) {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this] {
            if (observer_.onCompleted) observer_.onCompleted();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QWidget*>(watched)->size();
            if (size != last_) {
                last_ = size;
                if (observer_.onNext) observer_.onNext(size);
            }
        }
        return false;
    }

private:
    rx::Observer<QSize> observer_;
    QSize last_;
};

}  // namespace

rx::Observable<QSize> sizeChanges(QWidget* widget) {
    QPointer<QWidget> target(widget);
    return rx::Observable<QSize>::create([target](rx::Observer<QSize> observer) {
        if (!target) {
            if (observer.onCompleted) observer.onCompleted();
            return rx::Disposable();
        }
        if (observer.onNext) observer.onNext(target->size());
        QPointer<SizeWatcher> watcher = new SizeWatcher(target, observer);
        // Later, because disposal may come from inside the watcher's own completion.
        return rx::Disposable([watcher] {
            if (watcher) watcher->deleteLater();
        });
    });
}

}  // namespace kit::ui
