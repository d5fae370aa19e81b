/*
 * Holds the pending opening action in a behaviour subject that starts empty: setting an action
 * replaces it, and consuming it clears it.
 */
#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"

OpeningActionRepository::OpeningActionRepository() : action_(OptionalOpeningAction{}) {}

rx::Observable<OptionalOpeningAction> OpeningActionRepository::observe() const {
    return action_.asObservable();
}

void OpeningActionRepository::setAction(OpeningLinkHandler::Action action) {
    action_.onNext(OptionalOpeningAction{std::move(action)});
}

void OpeningActionRepository::actionConsumed(const OpeningLinkHandler::Action& handled) {
    // When nothing is pending the comparison also fails, so nothing is published.
    if (action_.value() != OptionalOpeningAction{handled}) return;
    action_.onNext(OptionalOpeningAction{});
}
