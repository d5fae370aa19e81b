// Holds the opening action of a shared-photos link until the editor has turned it into a
// selection. Lives as long as the process; the state is in memory only. Observers are called on
// the thread that publishes, which must be the main thread.
#pragma once

#include <memory>
#include <optional>

#include "lumora/Library/OpeningLinkHandler.h"
#include "rx/Observable.h"
#include "rx/Subjects.h"

using OptionalOpeningAction = std::optional<OpeningLinkHandler::Action>;

class OpeningActionRepositoryType {
public:
    virtual ~OpeningActionRepositoryType() = default;
    // The current value at once, then every change.
    virtual rx::Observable<OptionalOpeningAction> observe() const = 0;
    virtual void setAction(OpeningLinkHandler::Action action) = 0;
    // Clears the pending action if it is still `handled`: a newer one stays pending.
    virtual void actionConsumed(const OpeningLinkHandler::Action& handled) = 0;
};

class OpeningActionRepositoryHolderType {
public:
    virtual ~OpeningActionRepositoryHolderType() = default;
    virtual std::shared_ptr<OpeningActionRepositoryType> openingActionRepository() const = 0;
};

class OpeningActionRepository : public OpeningActionRepositoryType {
public:
    OpeningActionRepository();

    rx::Observable<OptionalOpeningAction> observe() const override;
    void setAction(OpeningLinkHandler::Action action) override;
    void actionConsumed(const OpeningLinkHandler::Action& handled) override;

private:
    rx::BehaviorSubject<OptionalOpeningAction> action_;
};
