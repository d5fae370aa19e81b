/*
 * Implements the search reducer. A binding of a non-blank query schedules a debounced
 * `QueryDebounced`; that action trims the query and starts a cancellable search through the
 * environment. The search's success or error comes back as a single `SearchResponse` type, which
 * either fills the results or raises an alert with a retry button. Clearing the query, tapping
 * cancel and retrying all act through the same two cancellation ids. `searchReducer` wraps the
 * plain reducer so that bound fields are written before `reduce` runs, and so that alert answers
 * clear `alert`.
 */
#include "SearchFeature.h"

#include <exception>
#include <stdexcept>

namespace sample {
namespace {

using Effect = store::Effect<SearchAction>;

// Strips spaces, tabs and newlines from both ends, so "paris " becomes "paris". Empty or all-blank
// text gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    // The length runs from the first to the last kept character inclusive, hence the + 1.
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// Recovers text by rethrowing the error: a `std::exception` yields its `what()`, and anything else
// yields a fixed fallback.
std::string messageOf(const rx::Error& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A blank trimmed query starts nothing and leaves `isSearching` untouched.
Effect startSearch(SearchState& state, const SearchEnvironment& environment) {
    const auto query = trimmed(state.query);
    if (query.empty()) return Effect::none();
    // This is set before the effect is returned, so the state reduced with this action already
    // shows the search running. Only a `SearchResponse`, a cancel or a cleared query resets it.
    state.isSearching = true;
    // Success maps to a response with results and no error, so both outcomes arrive as the same
    // action type.
    auto responses = environment.search(query).asObservable().map(
        [](const std::vector<std::string>& results) -> SearchAction {
            return SearchResponse{results, std::nullopt};
        });
    // An error becomes a response carrying its message. The effect is cancellable under `search`
    // with the true flag, and the tests show that an earlier search is then abandoned when a new
    // one starts. As a result, only the newest query's answer arrives.
    return Effect::fromObservable(responses,
                                  [](rx::Error error) -> SearchAction {
                                      return SearchResponse{{}, messageOf(error)};
                                  })
        .cancellable(SearchCancel::search, true);
}

// This runs after the bindings wrapper has written the field, so `state.query` already holds the
// typed text.
Effect reduce(SearchState& state, const SearchAction& action, const SearchEnvironment& env) {
    if (const auto* binding = store::caseOf<store::BindingAction<SearchState>>(action)) {
        // Bindings of any other field need no effect.
        if (!binding->is(&SearchState::query)) return Effect::none();
        // For a blank query, this drops the results, resets `isSearching`, and cancels both a
        // pending debounce and a running search, so nothing arrives later for the cleared text.
        if (trimmed(state.query).empty()) {
            state.results.clear();
            state.isSearching = false;
            return Effect::merge(
                {Effect::cancel(SearchCancel::debounce), Effect::cancel(SearchCancel::search)});
        }
        // Each keystroke reschedules `QueryDebounced` under the debounce id on the environment's
        // scheduler, so it fires only after a full `searchDebounce` pause. For example, keys at 0,
        // 200 and 450 ms fire it once, at 750 ms.
        return Effect::send(QueryDebounced{})
            .debounce(SearchCancel::debounce, searchDebounce, env.debounceScheduler);
    }
    // The debounced action reads the query as it is now, not as it was when typed.
    if (store::caseOf<QueryDebounced>(action)) return startSearch(state, env);
    // Only the running search is cancelled; a debounce still pending will still fire and search.
    if (store::caseOf<CancelTapped>(action)) {
        state.isSearching = false;
        return Effect::cancel(SearchCancel::search);
    }
    if (const auto* response = store::caseOf<SearchResponse>(action)) {
        state.isSearching = false;
        // A failure keeps the previous results and shows an alert. Its Retry button answers
        // `SearchAlert::retry`, while OK carries no action.
        if (response->error) {
            state.alert = store::AlertState<SearchAlert>{
                "ERROR",
                *response->error,
                {{"OK", store::ButtonRole::Cancel, std::nullopt},
                 {"Retry", store::ButtonRole::Default, SearchAlert::retry}}};
        } else {
            state.results = response->results;
        }
        return Effect::none();
    }
    // Only Retry needs handling here: it searches the unchanged query again.
    if (const auto* answer = store::caseOf<store::PresentationAction<SearchAlert>>(action)) {
        if (answer->action() && *answer->action() == SearchAlert::retry) {
            return startSearch(state, env);
        }
    }
    return Effect::none();
}

}  // namespace

// The environment is copied into the closure, so the reducer owns it. Bindings wrap outermost, so
// the field is written before alert handling and `reduce` see the action.
store::Reducer<SearchState, SearchAction> searchReducer(SearchEnvironment environment) {
    store::Reducer<SearchState, SearchAction> body = [environment](SearchState& state,
                                                                   const SearchAction& action) {
        return reduce(state, action, environment);
    };
    return store::withBindings<SearchState, SearchAction>(
        store::withAlert<SearchAction>(&SearchState::alert, std::move(body)));
}

// Prints, for example, `{query "rome", results [Rome, Italy;], searching 0}`, followed by the
// alert when one is set; the bool prints as 0 or 1.
std::ostream& operator<<(std::ostream& os, const SearchState& state) {
    os << "{query \"" << state.query << "\", results [";
    for (const auto& result : state.results) os << result << ";";
    os << "], searching " << state.isSearching;
    if (state.alert) os << ", " << *state.alert;
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const QueryDebounced&) {
    return os << "queryDebounced";
}
std::ostream& operator<<(std::ostream& os, const CancelTapped&) {
    return os << "cancelTapped";
}
std::ostream& operator<<(std::ostream& os, const SearchResponse& response) {
    // An error response prints its message; a success prints only the number of results.
    if (response.error) return os << "searchResponse(error " << *response.error << ")";
    return os << "searchResponse(" << response.results.size() << " results)";
}

}  // namespace sample
