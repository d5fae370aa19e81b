// A widget's size as a stream: the current size at once, then every change. Completes when the
// widget is destroyed. Subscribe and dispose on the main thread.
#pragma once

#include <QSize>

#include "rx/Observable.h"

class QWidget;

namespace kit::ui {

rx::Observable<QSize> sizeChanges(QWidget* widget);

}  // namespace kit::ui
