// Reading the kernel's interface and route tables into a path status. Pure functions over text
// and plain records, so that the rule can be checked without touching the machine's network.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/network/Path.h"

namespace kit::network::detail {

struct InterfaceState {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
};

// Interfaces that carry a usable default route, from the text of /proc/net/route.
std::vector<std::string> ipv4DefaultRouteInterfaces(std::string_view procNetRoute);
// The same from the text of /proc/net/ipv6_route; reject and loopback routes do not count.
std::vector<std::string> ipv6DefaultRouteInterfaces(std::string_view procNetIpv6Route);

// Satisfied when a default route leaves through an interface that is up, running and not
// loopback.
PathStatus pathStatusFrom(const std::vector<InterfaceState>& interfaces,
                          const std::vector<std::string>& defaultRouteInterfaces);

}  // namespace kit::network::detail
