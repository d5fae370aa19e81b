// What an edit changes: the user's choice of scope on the editor, and the kind of a requested or
// completed edit as the finish screen and analytics name it. Plain values.
#pragma once

#include <string>
#include <vector>

enum class EditScope { location, date };

// Every scope in the order the scope picker shows them.
const std::vector<EditScope>& allEditScopes();
// The scope's localized title.
std::string editScopeTitle(EditScope scope);

class EditType {
public:
    static EditType update(EditScope scope) { return EditType(false, scope); }
    static EditType deleteLocation() { return EditType(true, EditScope::location); }

    bool isDeleteLocation() const { return deleteLocation_; }
    // The scope of an update; meaningless for deleteLocation.
    EditScope scope() const { return scope_; }

    // The key of the finish screen's text.
    std::string finishTextKey() const;
    // The "action" value analytics reports.
    std::string analyticsAction() const;

    friend bool operator==(const EditType& a, const EditType& b) {
        return a.deleteLocation_ == b.deleteLocation_ &&
               (a.deleteLocation_ || a.scope_ == b.scope_);
    }

private:
    EditType(bool deleteLocation, EditScope scope)
        : deleteLocation_(deleteLocation), scope_(scope) {}
    bool deleteLocation_;
    EditScope scope_;
};
