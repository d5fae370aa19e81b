/*
 * Opens settings by the first route that works: the screen's own segue, then a push onto its
 * navigation stack, then a modal navigation with a close button.
 */
#include "lumora/Scenes/Settings/OpenSettings.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"

namespace {

const QString kSegue = QStringLiteral("toSettings");

bool hasSegue(const kit::ui::Storyboard& storyboard, const QString& source) {
    for (const auto& segue : storyboard.segues()) {
        // A segue counts only when its source is this screen's storyboard tag.
        if (segue.source == source && segue.identifier == kSegue) return true;
    }
    return false;
}

}  // namespace

void openSettings(kit::ui::ViewController& from) {
    kit::ui::Storyboard* storyboard = from.storyboard();
    if (!storyboard) return;
    if (hasSegue(*storyboard, from.storyboardTag())) {
        from.performSegue(kSegue);
        return;
    }
    kit::ui::ViewControllerPtr settings =
        storyboard->instantiateViewController(QStringLiteral("Settings"));
    // A storyboard without a Settings scene leaves the call without effect.
    if (!settings) return;
    if (kit::ui::NavigationController* navigation = from.navigationController()) {
        navigation->pushViewController(std::move(settings), true);
        return;
    }
    // The close button holds the settings weakly, so the button kept by the settings' own
    // navigation item forms no ownership cycle.
    std::weak_ptr<kit::ui::ViewController> weak = settings;
    settings->navigationItem().setLeftBarButtonItem(
        {QString::fromStdString(kit::ui::localized("CLOSE")), QIcon(), [weak] {
             if (auto shown = weak.lock()) shown->dismiss(true);
         }});
    from.present(std::make_shared<kit::ui::NavigationController>(std::move(settings)), true);
}
