/*
 * Localizes the edit's finish text key and, for a batch, appends the changed count on a new line.
 */
#include "lumora/Scenes/Finish/FinishViewModel.h"

#include "kit/ui/Strings.h"

FinishViewModel::FinishViewModel(const Configuration& configuration)
    : infoText(kit::ui::localized(configuration.edit.finishTextKey())),
      doOnFinish(configuration.doOnFinish) {
    if (configuration.changed) infoText += "\n" + batchCountText(*configuration.changed);
}
