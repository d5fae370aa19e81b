/*
 * Parses the kernel's IPv4 and IPv6 route tables as whitespace-split text, picks out the
 * interfaces that carry a usable default route, and decides the path status from those names and
 * the interface flags. Lines that are too short or whose hex fields do not parse are skipped
 * instead of failing the whole read.
 */
#include "kit/network/detail/RouteTable.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace kit::network::detail {

namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

std::vector<std::vector<std::string>> fieldsPerLine(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream{std::string(text)};
    std::string line;
    while (std::getline(stream, line)) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        std::string field;
        while (fields >> field) row.push_back(field);
        if (!row.empty()) lines.push_back(std::move(row));
    }
    return lines;
}

// The whole field must be hex: "0003" gives 3 and true, while "00g3" stops after two characters
// and gives false. stoul throws when there are no digits or the value overflows, which also gives
// false.
bool parseHex(const std::string& text, unsigned long& value) {
    try {
        std::size_t used = 0;
        value = std::stoul(text, &used, 16);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// An empty field is not all zero, so it never counts as a default destination.
bool allZero(const std::string& hex) {
    return !hex.empty() && std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; });
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::vector<std::string> ipv4DefaultRouteInterfaces(std::string_view procNetRoute) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    std::vector<std::string> names;
    for (const auto& row : fieldsPerLine(procNetRoute)) {
        // The header line and short lines are skipped.
        if (row.size() < 8 || row[0] == "Iface") continue;
        unsigned long flags = 0;
        if (!parseHex(row[3], flags)) continue;
        // A default route has an all-zero destination and mask, whatever its gateway; flags "0003"
        // has the up bit, while "0201" is up but rejecting and is skipped.
        if (allZero(row[1]) && allZero(row[7]) && (flags & kRouteUp) && !(flags & kRouteReject))
            addOnce(names, row[0]);
    }
    return names;
}

std::vector<std::string> ipv6DefaultRouteInterfaces(std::string_view procNetIpv6Route) {
    // dest dest_len src src_len next_hop metric refcnt use flags iface
    std::vector<std::string> names;
    for (const auto& row : fieldsPerLine(procNetIpv6Route)) {
        if (row.size() < 10) continue;
        unsigned long prefixLength = 0;
        unsigned long flags = 0;
        if (!parseHex(row[1], prefixLength) || !parseHex(row[8], flags)) continue;
        // The IPv6 default is the all-zero destination with prefix length 0; routes through "lo"
        // are skipped, as are reject routes.
        if (allZero(row[0]) && prefixLength == 0 && (flags & kRouteUp) && !(flags & kRouteReject) &&
            row[9] != "lo")
            addOnce(names, row[9]);
    }
    return names;
}

// If either list is empty the result is unsatisfied; the order of the lists does not change the
// result.
PathStatus pathStatusFrom(const std::vector<InterfaceState>& interfaces,
                          const std::vector<std::string>& defaultRouteInterfaces) {
    for (const auto& routed : defaultRouteInterfaces) {
        for (const auto& interface : interfaces) {
            if (interface.name == routed && interface.up && interface.running &&
                !interface.loopback)
                return PathStatus::satisfied;
        }
    }
    return PathStatus::unsatisfied;
}

}  // namespace kit::network::detail
