// The object that manages one controller's modal presentation, and its delegate that may adapt
// the presentation style to the window's size classes. Main thread only.
#pragma once

#include <QRect>
#include <memory>

#include "kit/ui/ViewController.h"

class QWidget;

namespace kit::ui {

class PresentationController;

struct TraitCollection {
    enum class SizeClass { compact, regular };
    SizeClass horizontalSizeClass = SizeClass::compact;
    SizeClass verticalSizeClass = SizeClass::regular;

    // Narrow or short windows are compact in that direction, as phones are.
    static TraitCollection forSize(QSize size);
    bool operator==(const TraitCollection&) const = default;
};

class PresentationControllerDelegate {
public:
    virtual ~PresentationControllerDelegate();
    // Asked when the presentation starts; none keeps the requested style.
    virtual ModalPresentationStyle adaptivePresentationStyle(PresentationController& controller,
                                                             const TraitCollection& traits);
};

class PresentationController {
public:
    explicit PresentationController(ViewController& presented);

    ViewController* presentedViewController() const { return &presented_; }
    ViewController* presentingViewController() const;
    // The layer the presented view lives in while presented; null otherwise.
    QWidget* containerView() const;

    // Not owned: the delegate must outlive the presentation or be released first.
    std::shared_ptr<PresentationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PresentationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Sheets: an Escape that nothing inside the presented view took dismisses it.
    bool dismissesOnEscape() const { return dismissesOnEscape_; }
    void setDismissesOnEscape(bool dismisses) { dismissesOnEscape_ = dismisses; }

private:
    ViewController& presented_;
    bool dismissesOnEscape_ = false;
    std::weak_ptr<PresentationControllerDelegate> delegate_;
};

}  // namespace kit::ui
