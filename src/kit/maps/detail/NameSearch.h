// Finds places by name in the gazetteer file: the ranking of completions, queries narrowed by a
// region or country ("Paris, Texas", "Berlin Germany"), names in every script, and names one
// typo away. Not thread-safe: the gazetteer serializes calls.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::maps::detail {

struct NameMatch {
    std::int64_t id = 0;
    // The other name of the place the query matched, as the data writes it; none when the
    // place's own name matched.
    std::optional<std::string> alternateName;
};

// Name rows carry the place id shifted left by these many bits plus the name's variant: 0 and 1
// are the place's own name and its ASCII form (own_names), the rest its other names
// (other_names).
constexpr int kOwnVariantBits = 1;
constexpr int kNameVariantBits = 9;
// Separates a place's other names, in variant order, in place_alternates.
constexpr char kAlternateNameSeparator = '\x1f';

class NameSearch {
public:
    // `db` must stay open while this object lives.
    explicit NameSearch(sqlite3* db);
    ~NameSearch();
    NameSearch(const NameSearch&) = delete;
    NameSearch& operator=(const NameSearch&) = delete;

    // False when the file lacks what searching needs (a gazetteer of another format).
    bool isReady() const;

    // Best first: places whose own name is the query, then those with another name that is,
    // then own names starting with it, other names starting with it, names with words starting
    // so, and, only when nothing matched, own names one typo away (queries of five letters or
    // more). Population orders each class. A qualifier after a comma or in the last words
    // ("Springfield, IL", "Cambridge UK") puts the places of that region or country first.
    std::vector<NameMatch> complete(std::string_view query, std::size_t limit);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit::maps::detail
