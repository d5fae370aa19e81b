// The model of one table section: optional header and footer texts and the identity that
// updates match sections by. Plain value.
#pragma once

#include <optional>
#include <string>

struct SectionHeaderFooter {
    std::optional<std::string> header;
    std::optional<std::string> footer;
    // The header text where there is a header.
    std::string identity;

    static SectionHeaderFooter withHeader(std::string header) {
        return SectionHeaderFooter{header, std::nullopt, header};
    }

    friend bool operator==(const SectionHeaderFooter&, const SectionHeaderFooter&) = default;
};
