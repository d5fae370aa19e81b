// A table cell that puts itself back to an empty look when it is made and before it is reused,
// so no row ever shows what an earlier row left behind. Main thread only.
#pragma once

#include "kit/ui/SectionModel.h"

class CleanableCell {
public:
    virtual ~CleanableCell() = default;
    // Back to the look of a cell that shows nothing.
    virtual void clean() = 0;
};

class CleanCell : public kit::ui::Cell, public CleanableCell {
public:
    using kit::ui::Cell::Cell;

    void prepareForReuse() override;

protected:
    // Subclasses call this at the end of their constructor, once their views exist (a virtual
    // call from this constructor would not reach them).
    void awake() { clean(); }
};
