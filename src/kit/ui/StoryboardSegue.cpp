/*
 * Stores the identifier and keeps source and destination only as weak references, so the segue
 * extends neither controller's life.
 */
#include "kit/ui/StoryboardSegue.h"

namespace kit::ui {

StoryboardSegue::StoryboardSegue(QString identifier, ViewControllerPtr source,
                                 ViewControllerPtr destination)
    : identifier_(std::move(identifier)), source_(source), destination_(destination) {}

StoryboardSegue::~StoryboardSegue() = default;

}  // namespace kit::ui
