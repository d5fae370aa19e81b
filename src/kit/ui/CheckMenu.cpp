#include "kit/ui/CheckMenu.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Symbols.h"

namespace kit::ui {

CheckMenu::CheckMenu(QWidget* parent) : QMenu(parent) {
    setFont(systemFont(15));
}

void CheckMenu::setOptions(std::vector<Option> options) {
    // Deleted later: an option's action may set new options while its entry is being triggered.
    for (QAction* old : actions()) {
        removeAction(old);
        old->deleteLater();
    }
    options_ = std::move(options);
    for (const Option& option : options_) {
        QAction* action = addAction(option.title);
        action->setData(option.id);
        // The check mark is a symbol image, the same one the rest of the app draws; an empty
        // icon of the same size keeps the titles aligned.
        action->setIcon(option.selected ? tintedSymbolImage("checkmark", namedColor("AccentColor"),
                                                            15, SymbolWeight::semibold)
                                        : QIcon());
        action->setIconVisibleInMenu(true);
        const QString id = option.id;
        connect(action, &QAction::triggered, this, [this, id] {
            for (const Option& candidate : options_) {
                if (candidate.id != id) continue;
                // The action may replace the options; keep it alive through the call.
                const auto run = candidate.action;
                emit optionChosen(id);
                if (run) run();
                return;
            }
        });
    }
}

QAction* CheckMenu::actionFor(const QString& id) const {
    for (QAction* action : actions()) {
        if (action->data().toString() == id) return action;
    }
    return nullptr;
}

}  // namespace kit::ui
