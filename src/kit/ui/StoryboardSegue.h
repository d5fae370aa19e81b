// A segue between two controllers of a storyboard. The built-in kinds are performed by the
// storyboard; custom segue classes (edge sheets, swaps) subclass this and do their own
// perform(). Main thread only.
#pragma once

#include <QSize>
#include <QString>
#include <memory>

#include "kit/ui/ViewController.h"

namespace kit::ui {

enum class SegueKind { push, modal, edgeSheet, swap, embed };
enum class SheetEdge { top, bottom, right };

class StoryboardSegue {
public:
    StoryboardSegue(QString identifier, ViewControllerPtr source, ViewControllerPtr destination);
    virtual ~StoryboardSegue();

    const QString& identifier() const { return identifier_; }
    ViewController* source() const { return source_.lock().get(); }
    ViewController* destination() const { return destination_.lock().get(); }
    // Shared handles for presenting or adding the destination; null once it is released.
    ViewControllerPtr sourcePtr() const { return source_.lock(); }
    ViewControllerPtr destinationPtr() const { return destination_.lock(); }

    virtual void perform() = 0;

private:
    QString identifier_;
    // Not owning: a segue kept by its destination (as its transitioning delegate) must not
    // keep the destination alive.
    std::weak_ptr<ViewController> source_;
    std::weak_ptr<ViewController> destination_;
};

}  // namespace kit::ui
