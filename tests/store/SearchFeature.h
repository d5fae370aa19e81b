// A small search box written in the store, used to drive the store through a real feature: a
// bound query, a debounced search that cancels the one in flight, a cancel button and an error
// alert. Main thread only, like every reducer.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "rx/Single.h"
#include "store/Alert.h"
#include "store/Binding.h"
#include "store/Effect.h"
#include "store/Reducer.h"

namespace sample {

enum class SearchAlert { retry };
enum class SearchCancel { debounce, search };

struct SearchState {
    std::string query;
    std::vector<std::string> results;
    bool isSearching = false;
    std::optional<store::AlertState<SearchAlert>> alert;

    bool operator==(const SearchState&) const = default;
};

struct QueryDebounced {
    bool operator==(const QueryDebounced&) const = default;
};
struct CancelTapped {
    bool operator==(const CancelTapped&) const = default;
};
struct SearchResponse {
    std::vector<std::string> results;
    std::optional<std::string> error;

    bool operator==(const SearchResponse&) const = default;
};

using SearchAction = std::variant<store::BindingAction<SearchState>, QueryDebounced, CancelTapped,
                                  SearchResponse, store::PresentationAction<SearchAlert>>;

struct SearchEnvironment {
    // The search use case: the places whose names match a query.
    std::function<rx::Single<std::vector<std::string>>(const std::string&)> search;
    // Where the typing pause is measured.
    rx::SchedulerPtr debounceScheduler;
};

inline constexpr auto searchDebounce = std::chrono::milliseconds(300);

store::Reducer<SearchState, SearchAction> searchReducer(SearchEnvironment environment);

std::ostream& operator<<(std::ostream& os, const SearchState& state);
std::ostream& operator<<(std::ostream& os, const QueryDebounced&);
std::ostream& operator<<(std::ostream& os, const CancelTapped&);
std::ostream& operator<<(std::ostream& os, const SearchResponse& response);

}  // namespace sample
