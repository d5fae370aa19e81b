/*
 * Checks the network path layer: status names, parsing of the kernel's IPv4 and IPv6 route tables
 * into the interfaces that carry a default route, the rule that turns interface states and routed
 * names into a PathStatus, and one run of the netlink source on the real machine. The parsers and
 * pathStatusFrom are pure functions fed strings and vectors, so each is tested table-driven; only
 * the last test touches the system.
 */
#include <gtest/gtest.h>

#include "kit/network/Path.h"
#include "kit/network/detail/RouteTable.h"

namespace kit::network {
namespace {

TEST(PathStatus, Names) {
    EXPECT_EQ(toString(PathStatus::satisfied), "satisfied");
    EXPECT_EQ(toString(PathStatus::unsatisfied), "unsatisfied");
    EXPECT_EQ(toString(PathStatus::requiresConnection), "requiresConnection");
}

// Column header of the IPv4 table, tab separated; every case except the empty and garbage ones
// begins with it before its route rows.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(RouteTable, Ipv4DefaultRoutes) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> expected;
    };
    // Each case feeds a whole table and expects the interfaces with a usable default route in
    // order of first appearance; repeats collapse, so wlan0 listed at metrics 600 and 700 yields
    // one entry, still ahead of tun0 despite tun0's lower metric of 50.
    const Case cases[] = {
        {"default via gateway",
         std::string(kRouteHeader) +
             "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         {"eth0"}},
        {"only a local subnet",
         std::string(kRouteHeader) +
             "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         {}},
        {"default route not up",
         std::string(kRouteHeader) +
             "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
         {}},
        {"reject default",
         std::string(kRouteHeader) +
             "eth0\t00000000\t00000000\t0201\t0\t0\t100\t00000000\t0\t0\t0\n",
         {}},
        {"two defaults, one listed twice",
         std::string(kRouteHeader) +
             "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
             "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
             "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n",
         {"wlan0", "tun0"}},
        {"empty file", "", {}},
        {"garbage", "not a route table\n\x01\x02\n", {}},
    };
    for (const auto& c : cases) {
        // Tags any failure with the case name, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::ipv4DefaultRouteInterfaces(c.table), c.expected);
    }
}

TEST(RouteTable, Ipv6DefaultRoutes) {
    // Thirty-two zero digits, the width of one address field in a row; the default cases use it as
    // destination and source, each followed by prefix length 00.
    const std::string zero(32, '0');
    const std::string gateway = "fe800000000000000000000000000001";
    const std::string prefix = "20010db8000000000000000000000000";
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> expected;
    };
    // Rows are space-separated fields ending in the interface name; a zero destination with prefix
    // length 00 on wlan0 counts, the same kind of row on lo in the unreachable case does not, and
    // a line cut off after three fields yields nothing rather than failing.
    const Case cases[] = {
        {"default via router advertisement",
         zero + " 00 " + zero + " 00 " + gateway + " 00000400 00000001 00000000 00450003 wlan0\n" +
             prefix + " 40 " + zero + " 00 " + zero +
             " 00000100 00000001 00000000 00000001 wlan0\n",
         {"wlan0"}},
        {"kernel's unreachable default on lo",
         zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200 lo\n",
         {}},
        {"only a prefix route",
         prefix + " 40 " + zero + " 00 " + zero + " 00000100 00000001 00000000 00000001 eth0\n",
         {}},
        {"short line", zero + " 00 " + zero + "\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::ipv6DefaultRouteInterfaces(c.table), c.expected);
    }
}

TEST(RouteTable, StatusNeedsARoutedInterfaceThatIsUpAndRunning) {
    using detail::InterfaceState;
    // Loopback has all three flags set in every case, the fourth field true only for it; the
    // only-loopback case shows that a route through lo never satisfies the path.
    const InterfaceState lo{"lo", true, true, true};
    struct Case {
        const char* name;
        std::vector<InterfaceState> interfaces;
        std::vector<std::string> routed;
        PathStatus expected;
    };
    // Satisfied needs a routed interface that is listed with its second and third fields both
    // true: eth0 as {true, false} fails as cable out, a route naming an unlisted wlan0 fails, and
    // the last case passes because wlan0 works while eth0 does not.
    const Case cases[] = {
        {"wired and routed", {lo, {"eth0", true, true, false}}, {"eth0"}, PathStatus::satisfied},
        {"cable out", {lo, {"eth0", true, false, false}}, {"eth0"}, PathStatus::unsatisfied},
        {"interface down", {lo, {"eth0", false, false, false}}, {"eth0"}, PathStatus::unsatisfied},
        {"up but no default route", {lo, {"eth0", true, true, false}}, {}, PathStatus::unsatisfied},
        {"route through a vanished interface",
         {lo, {"eth0", true, true, false}},
         {"wlan0"},
         PathStatus::unsatisfied},
        {"only loopback", {lo}, {"lo"}, PathStatus::unsatisfied},
        {"second route works",
         {lo, {"eth0", true, false, false}, {"wlan0", true, true, false}},
         {"eth0", "wlan0"},
         PathStatus::satisfied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::pathStatusFrom(c.interfaces, c.routed), c.expected);
    }
}

TEST(NetlinkPathSource, ReadsAndWatchesTheMachine) {
    // Runs against the real kernel, so the status can only be bounded to satisfied or unsatisfied,
    // never requiresConnection.
    const auto source = makeNetlinkPathSource();
    const PathStatus status = source->current();
    EXPECT_TRUE(status == PathStatus::satisfied || status == PathStatus::unsatisfied);
    // Starts with an empty callback, then stops twice, so a second stop after the first must
    // return without failing.
    source->start([] {});
    source->stop();
    source->stop();
}

}  // namespace
}  // namespace kit::network
