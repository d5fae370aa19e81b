/*
 * Parses a URL by peeling parts off the text in a fixed order: the whole text is screened for
 * bytes a URL cannot hold, then the scheme, fragment and query are cut off, an authority after
 * "//" is split out, and what remains is percent-decoded as the path.
 */
#include "lumora/Library/URLComponents.h"

#include <cctype>

namespace {

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool isAcceptableUrlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Rejects space, control characters, DEL and every byte of 0x80 and above, so any non-ASCII
    // text fails.
    return byte > 0x20 && byte < 0x7F;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<URLQueryItem>> parseQuery(std::string_view query) {
    std::vector<URLQueryItem> items;
    // A bare "?" gives an empty list, which differs from no query at all.
    if (query.empty()) return items;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        // Empty pieces are kept: "a&&b" gives a, an item with an empty name, then b.
        const std::string_view piece = query.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        auto name = percentDecoded(piece.substr(0, equals));
        if (!name) return std::nullopt;
        URLQueryItem item{*name, std::nullopt};
        if (equals != std::string_view::npos) {
            auto value = percentDecoded(piece.substr(equals + 1));
            if (!value) return std::nullopt;
            item.value = std::move(*value);
        }
        items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both hex digits must exist: "%4" at the end returns none.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::optional<std::string> urlScheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        if (!isSchemeChar(url[i])) return std::nullopt;
    }
    return std::string(url.substr(0, colon));
}

std::optional<URLComponents> URLComponents::parse(std::string_view url) {
    for (char c : url) {
        if (!isAcceptableUrlByte(c)) return std::nullopt;
    }
    URLComponents components;
    std::string_view rest = url;
    // Text without a valid scheme is parsed whole as the rest, with no scheme.
    if (auto scheme = urlScheme(url)) {
        components.scheme = *scheme;
        rest.remove_prefix(scheme->size() + 1);
    }
    // The fragment is dropped first, so a "?" after "#" never starts a query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    std::optional<std::string_view> query;
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        components.authority = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    auto path = percentDecoded(rest);
    if (!path) return std::nullopt;
    components.path = std::move(*path);
    // A query that fails to decode rejects the whole URL, not just the query.
    if (query) {
        auto items = parseQuery(*query);
        if (!items) return std::nullopt;
        components.queryItems = std::move(*items);
    }
    return components;
}
