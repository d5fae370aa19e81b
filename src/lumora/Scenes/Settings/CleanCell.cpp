/*
 * Resets the base cell first, then clears this cell's own look.
 */
#include "lumora/Scenes/Settings/CleanCell.h"

void CleanCell::prepareForReuse() {
    kit::ui::Cell::prepareForReuse();
    clean();
}
