// The map annotation that marks the selection: a settable coordinate, always given one at birth.
// Main thread only.
#pragma once

#include "kit/maps/view/Annotation.h"

class PinDrop : public kit::maps::Annotation {
public:
    explicit PinDrop(kit::maps::Coordinate coordinate) : Annotation(coordinate) {}
};
