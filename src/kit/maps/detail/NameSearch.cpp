#include "kit/maps/detail/NameSearch.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <set>
#include <unordered_map>

#include "kit/maps/detail/GazetteerSql.h"
#include "kit/maps/detail/NameKey.h"

namespace kit::maps::detail {

namespace {

// How a place matched, best first; the order of the classes is the order of the results.
enum MatchClass : int {
    ownName = 0,
    otherName,
    ownPrefix,
    otherPrefix,
    ownWord,
    otherWord,
    typo,
};

// Rows read per query at most when only some places count (a region's): a short prefix meets
// tens of thousands of names, and the first rows are the biggest places.
constexpr int kScopedScanLimit = 500;
constexpr std::size_t kTypoMinimumLetters = 5;

struct Found {
    std::int64_t id = 0;
    int matchClass = ownName;
    int variant = 0;
    bool qualified = false;
};

std::vector<std::string> splitWords(const std::string& words) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = words.find(' ', start);
        out.push_back(words.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to,
                 const char* separator) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += separator;
        out += parts[i];
    }
    return out;
}

std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The places' own names, folded, sorted by their start and by their end, so a name one edit
// away from a query can be looked for among those that keep its first or its last half.
class TypoIndex {
public:
    explicit TypoIndex(sqlite3* db) {
        // Stored sorted by key, each with its rank among the keys sorted by their ends.
        Statement all(db, "SELECT key, id, tail_rank FROM own_keys ORDER BY position");
        std::vector<std::uint32_t> tailRanks;
        while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
            offsets_.push_back(std::uint32_t(text_.size()));
            text_ += columnText(all.get(), 0);
            ids_.push_back(sqlite3_column_int64(all.get(), 1));
            tailRanks.push_back(std::uint32_t(sqlite3_column_int64(all.get(), 2)));
        }
        offsets_.push_back(std::uint32_t(text_.size()));
        byEnd_.assign(ids_.size(), 0);
        for (std::uint32_t i = 0; i < tailRanks.size(); ++i)
            if (tailRanks[i] < byEnd_.size()) byEnd_[tailRanks[i]] = i;
    }

    // Ids of places with an own name within one edit of `query`, in no particular order.
    std::vector<std::int64_t> near(std::u32string_view query) const {
        // One edit leaves either the first p letters or the last n-1-p letters in place.
        const std::size_t n = query.size();
        const std::size_t p = n / 2;
        const std::string start = utf8(query.substr(0, p));
        const std::string end = utf8(query.substr(p + 1));
        const std::string whole = utf8(query);
        std::vector<std::int64_t> out;
        const auto consider = [&](std::uint32_t i) {
            const auto candidate = key(i);
            // Letters take one to four bytes; anything further off in length is no candidate.
            if (candidate.size() + 4 < whole.size() || candidate.size() > whole.size() + 4) return;
            if (withinOneEdit(codePoints(candidate), query)) out.push_back(ids_[i]);
        };
        // The keys are stored in byte order, so their positions are the order by start.
        const auto positions = std::views::iota(std::uint32_t(0), std::uint32_t(ids_.size()));
        for (auto from = std::ranges::partition_point(
                 positions, [&](std::uint32_t i) { return key(i) < std::string_view(start); });
             from != positions.end() && key(*from).starts_with(start); ++from)
            consider(*from);
        const auto reversedLess = [](std::string_view x, std::string_view y) {
            return std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend());
        };
        auto back = std::lower_bound(
            byEnd_.begin(), byEnd_.end(), end,
            [&](std::uint32_t i, const std::string& s) { return reversedLess(key(i), s); });
        for (; back != byEnd_.end() && key(*back).ends_with(end); ++back) consider(*back);
        return out;
    }

private:
    std::string_view key(std::uint32_t i) const {
        return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

    std::string text_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::int64_t> ids_;
    std::vector<std::uint32_t> byEnd_;
};

}  // namespace

struct NameSearch::Impl {
    sqlite3* db;
    Statement ownMatch;
    Statement otherMatch;
    Statement alternates;
    bool ready = false;

    // Loaded at first use.
    std::optional<std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>>>
        qualifiers;  // folded word -> (country, admin1 or empty)
    std::map<std::string, std::uint32_t, std::less<>> areaNumbers;  // "FR", "US-TX"
    std::vector<std::uint32_t> countryOf;                           // by place id
    std::vector<std::uint32_t> regionOf;                            // by place id
    std::optional<TypoIndex> typos;

    // The places one qualifier allows: a country (region 0) or one region of it.
    using Scope = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

    explicit Impl(sqlite3* connection) : db(connection) {
        ownMatch =
            Statement(db, "SELECT rowid FROM own_names WHERE own_names MATCH ? ORDER BY rowid");
        otherMatch =
            Statement(db, "SELECT rowid FROM other_names WHERE other_names MATCH ? ORDER BY rowid");
        alternates = Statement(db, "SELECT names FROM place_alternates WHERE id = ?");
        Statement probe(db, "SELECT 1 FROM own_keys, qualifiers LIMIT 1");
        ready = ownMatch && otherMatch && alternates && probe;
    }

    std::uint32_t areaNumber(const std::string& code) {
        return areaNumbers.emplace(code, std::uint32_t(areaNumbers.size() + 1)).first->second;
    }

    const auto& qualifierTable() {
        if (!qualifiers) {
            qualifiers.emplace();
            Statement all(db, "SELECT key, country, admin1 FROM qualifiers");
            while (all && sqlite3_step(all.get()) == SQLITE_ROW)
                (*qualifiers)[columnText(all.get(), 0)].emplace_back(columnText(all.get(), 1),
                                                                     columnText(all.get(), 2));
        }
        return *qualifiers;
    }

    void loadAreas() {
        if (!countryOf.empty()) return;
        Statement all(db, "SELECT id, country, admin1 FROM places");
        while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
            const auto id = std::size_t(sqlite3_column_int64(all.get(), 0));
            if (id >= countryOf.size()) {
                countryOf.resize(id + 1, 0);
                regionOf.resize(id + 1, 0);
            }
            const std::string country = columnText(all.get(), 1);
            countryOf[id] = areaNumber(country);
            regionOf[id] = areaNumber(country + '-' + columnText(all.get(), 2));
        }
    }

    std::optional<Scope> scopeOf(const std::string& key) {
        // Some regions have one-letter codes (Guinea's, Uganda's); as a last word they are
        // far more often a name being typed ("Saint E").
        if (codePoints(key).size() < 2) return std::nullopt;
        const auto& table = qualifierTable();
        const auto found = table.find(key);
        if (found == table.end()) return std::nullopt;
        loadAreas();
        Scope scope;
        for (const auto& [country, admin1] : found->second)
            scope.emplace_back(areaNumber(country),
                               admin1.empty() ? 0 : areaNumber(country + '-' + admin1));
        return scope;
    }

    bool inScopes(std::int64_t id, const std::vector<Scope>& scopes) const {
        const auto at = std::size_t(id);
        if (at >= countryOf.size()) return false;
        return std::all_of(scopes.begin(), scopes.end(), [&](const Scope& scope) {
            return std::any_of(scope.begin(), scope.end(), [&](const auto& area) {
                return countryOf[at] == area.first &&
                       (area.second == 0 || regionOf[at] == area.second);
            });
        });
    }

    // Adds the places matching `expression` that `found` lacks, in population order, under
    // `matchClass` (odd classes are other names), until `found` holds `limit`.
    void scan(const std::string& expression, int matchClass, const std::vector<Scope>& scopes,
              std::size_t limit, std::vector<Found>& found, std::set<std::int64_t>& seen) {
        if (found.size() >= limit) return;
        const bool own = matchClass % 2 == 0;
        Use use(own ? ownMatch : otherMatch);
        const int bits = own ? kOwnVariantBits : kNameVariantBits;
        sqlite3_bind_text(*use, 1, expression.c_str(), int(expression.size()), SQLITE_STATIC);
        for (int rows = 0; sqlite3_step(*use) == SQLITE_ROW; ++rows) {
            if (!scopes.empty() && rows == kScopedScanLimit) break;
            const std::int64_t row = sqlite3_column_int64(*use, 0);
            const std::int64_t id = row >> bits;
            if (seen.count(id) || (!scopes.empty() && !inScopes(id, scopes))) continue;
            seen.insert(id);
            found.push_back({id, matchClass, int(row & ((1 << bits) - 1)), !scopes.empty()});
            if (found.size() >= limit) break;
        }
    }

    // The places whose names match `words` (folded), best first, at most `limit`, and of no
    // class after `lastClass`.
    std::vector<Found> search(const std::string& words, const std::vector<Scope>& scopes,
                              std::size_t limit, int lastClass = otherWord) {
        std::vector<Found> found;
        if (words.empty()) return found;
        std::string key = words;
        std::erase(key, ' ');
        // Folded text is letters, digits, marks and single spaces, so quoting each token is
        // enough to keep it from being read as query syntax.
        std::string wordQuery = "words : (";
        for (const auto& word : splitWords(words)) wordQuery += '"' + word + "\" ";
        wordQuery += "*)";
        std::set<std::int64_t> seen;
        const std::string whole = "key : \"" + key + "\"";
        const std::string start = whole + " *";
        const std::pair<const std::string*, int> queries[] = {
            {&whole, ownName},     {&whole, otherName},   {&start, ownPrefix},
            {&start, otherPrefix}, {&wordQuery, ownWord}, {&wordQuery, otherWord}};
        for (const auto& [expression, matchClass] : queries)
            if (matchClass <= lastClass) scan(*expression, matchClass, scopes, limit, found, seen);
        return found;
    }

    std::vector<Found> nearMisses(const std::string& words, const std::vector<Scope>& scopes) {
        std::string key = words;
        std::erase(key, ' ');
        const std::u32string letters = codePoints(key);
        if (letters.size() < kTypoMinimumLetters) return {};
        if (!typos) typos.emplace(db);
        std::vector<Found> found;
        for (const auto id : typos->near(letters))
            if (scopes.empty() || inScopes(id, scopes))
                found.push_back({id, typo, 0, !scopes.empty()});
        return found;
    }

    std::optional<std::string> alternateName(std::int64_t id, int variant) {
        if (variant < 2) return std::nullopt;
        Use use(alternates);
        sqlite3_bind_int64(*use, 1, id);
        if (sqlite3_step(*use) != SQLITE_ROW) return std::nullopt;
        const std::string names = columnText(*use, 0);
        std::string::size_type start = 0;
        for (int v = 2; v < variant; ++v) {
            start = names.find(kAlternateNameSeparator, start);
            if (start == std::string::npos) return std::nullopt;
            ++start;
        }
        return names.substr(start, names.find(kAlternateNameSeparator, start) - start);
    }
};

NameSearch::NameSearch(sqlite3* db) : impl_(std::make_unique<Impl>(db)) {}
NameSearch::~NameSearch() = default;

bool NameSearch::isReady() const {
    return impl_->ready;
}

std::vector<NameMatch> NameSearch::complete(std::string_view query, std::size_t limit) {
    if (limit == 0 || !impl_->ready) return {};
    // The query's place part, what narrows it, and what is looked for first and second: the
    // qualified matches and the whole query first, the place part alone after them.
    std::vector<Found> first;
    std::vector<Found> second;
    std::string place;
    std::vector<Impl::Scope> scopes;
    // The qualified forms, for looking at near misses when nothing matched.
    std::vector<std::pair<std::string, std::vector<Impl::Scope>>> forms;
    const auto append = [](std::vector<Found>& to, std::vector<Found> more) {
        to.insert(to.end(), more.begin(), more.end());
    };
    if (const auto comma = query.find(','); comma != std::string_view::npos) {
        place = foldedWords(query.substr(0, comma));
        std::string_view rest = query.substr(comma + 1);
        for (;;) {
            const auto next = rest.find(',');
            if (auto scope = impl_->scopeOf(foldedKey(rest.substr(0, next))))
                scopes.push_back(*scope);
            if (next == std::string_view::npos) break;
            rest = rest.substr(next + 1);
        }
        if (!scopes.empty()) {
            forms.emplace_back(place, scopes);
            first = impl_->search(place, scopes, limit);
            second = impl_->search(place, {}, limit);
        } else {
            first = impl_->search(place, {}, limit);
        }
    } else {
        place = foldedWords(query);
        first = impl_->search(place, {}, limit);
        // The last words may name a region ("Paris Texas") or start the name's next word
        // ("San Fr"). Narrowed places only count where they rank with what the whole query
        // found, and the place part alone only where that leaves room.
        const bool full = first.size() >= limit;
        const int lastClass = full ? first.back().matchClass : otherWord;
        const auto words = splitWords(place);
        for (std::size_t k = 1; k <= 3 && k < words.size(); ++k) {
            const auto scope = impl_->scopeOf(join(words, words.size() - k, words.size(), ""));
            if (!scope) continue;
            const std::string part = join(words, 0, words.size() - k, " ");
            forms.emplace_back(part, std::vector<Impl::Scope>{*scope});
            append(first, impl_->search(part, {*scope}, limit, lastClass));
            if (!full) append(second, impl_->search(part, {}, limit));
        }
    }
    if (place.empty()) return {};

    const auto byRank = [](const Found& a, const Found& b) {
        if (a.matchClass != b.matchClass) return a.matchClass < b.matchClass;
        if (a.qualified != b.qualified) return a.qualified;
        return a.id < b.id;
    };
    std::stable_sort(first.begin(), first.end(), byRank);
    std::stable_sort(second.begin(), second.end(), byRank);
    append(first, std::move(second));
    if (first.empty()) {
        append(first, impl_->nearMisses(place, {}));
        for (const auto& [part, narrowed] : forms) {
            append(first, impl_->nearMisses(part, narrowed));
            if (part != place) append(first, impl_->nearMisses(part, {}));
        }
        std::stable_sort(first.begin(), first.end(), byRank);
    }

    std::vector<NameMatch> matches;
    std::set<std::int64_t> listed;
    for (const auto& f : first) {
        if (matches.size() == limit) break;
        if (!listed.insert(f.id).second) continue;
        matches.push_back({f.id, impl_->alternateName(f.id, f.variant)});
    }
    return matches;
}

}  // namespace kit::maps::detail
