// Keeps a widget covering its parent's whole area as the parent resizes. Main thread only.
#pragma once

class QWidget;

namespace kit::ui::detail {

void keepFillingParent(QWidget* child);

}  // namespace kit::ui::detail
