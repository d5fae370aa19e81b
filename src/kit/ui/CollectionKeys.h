// What the keyboard asks of a collection view. The view moves its focus ring itself and reports
// each request; the screen behind it decides what a request does to its selection. Plain values.
#pragma once

#include "kit/ui/SectionModel.h"

namespace kit::ui {

struct CollectionKeyIntent {
    enum class Kind {
        // An arrow moved the focus; a later Shift+arrow extends from here.
        moveFocus,
        // Space on the focused item.
        toggle,
        // Shift+arrow: every item from the anchor to the focus, both included.
        extend,
        // Ctrl+A: every item shown.
        selectAll,
    };

    Kind kind = Kind::moveFocus;
    IndexPath focus;
    // Where the extension started; the focus itself for the other kinds.
    IndexPath anchor;

    friend bool operator==(const CollectionKeyIntent&, const CollectionKeyIntent&) = default;
};

}  // namespace kit::ui
