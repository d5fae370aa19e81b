// Splits a URL into scheme, authority, path and query items without resolving it against a base.
// Pure value code; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;  // absent for an item written without "="

    bool operator==(const URLQueryItem&) const = default;
};

struct URLComponents {
    std::optional<std::string> scheme;
    std::string authority;
    std::string path;
    // Absent when the URL has no "?"; names and values are percent-decoded ("+" stays "+").
    std::optional<std::vector<URLQueryItem>> queryItems;

    // None for text that is not a URL: control characters, spaces, non-ASCII bytes or a broken
    // percent escape.
    static std::optional<URLComponents> parse(std::string_view url);
};

// The scheme as written (letters, digits, "+", "-", "."; starting with a letter), or none.
std::optional<std::string> urlScheme(std::string_view url);

// Decodes %XX escapes; none when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text);
