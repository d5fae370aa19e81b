// The alert a feature shows for a failure: "ERROR" over the failure's localized description,
// with the platform's single confirmation button. Any thread.
#pragma once

#include <exception>

#include "kit/ui/Strings.h"
#include "lumora/Models/ErrorDescription.h"
#include "store/Alert.h"

template <class AlertAction>
store::AlertState<AlertAction> errorAlertState(const std::exception_ptr& error) {
    return {kit::ui::localized("ERROR"), localizedDescription(error), {}};
}
