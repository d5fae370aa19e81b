/*
 * Checks when the container builds instances and how many of them it shares, for each scope.
 * Container-wide definitions are built lazily on the first request and then shared, including
 * through their aliases. Per-request definitions are built anew for each outside request but
 * shared within one request's graph. The ScreenGraph fixture builds a small graph in which one
 * per-request object is reached by two paths, and counts how many times it is made.
 */
#include <gtest/gtest.h>

#include "Types.h"
#include "di/Container.h"

namespace di_test {
namespace {

using di::Container;
using di::Resolver;
using di::Scope;

TEST(Lifetime, ContainerWideInstanceIsMadeLazilyOnceAndSharedByItsAliases) {
    Container container;
    int made = 0;
    container
        .registerFactory<Impl>(Scope::container,
                               [&](Resolver&) {
                                   ++made;
                                   return std::make_shared<Impl>("repo");
                               })
        .implements<Iface>()
        .implements<OtherIface>();
    // Nothing is built at registration, so the count stays at 0 until the first resolve.
    EXPECT_EQ(made, 0);

    // Asked through an alias first: that request must build the one instance.
    auto viaIface = container.resolve<Iface>();
    auto viaOther = container.resolve<OtherIface>();
    auto direct = container.resolve<Impl>();
    auto again = container.resolve<Impl>();
    ASSERT_TRUE(viaIface && viaOther && direct && again);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(direct.value(), again.value());
    // Impl has two bases, so the Iface and OtherIface pointers differ from the Impl pointer;
    // comparing against static_cast checks that each alias returns the right subobject address.
    EXPECT_EQ(viaIface.value().get(), static_cast<Iface*>(direct.value().get()));
    EXPECT_EQ(viaOther.value().get(), static_cast<OtherIface*>(direct.value().get()));
    // Reading marker, which defaults to 7, through the OtherIface pointer confirms it points at
    // that base.
    EXPECT_EQ(viaOther->marker, 7);
}

TEST(Lifetime, RegisteredInstanceIsHandedOutAsIs) {
    Container container;
    auto instance = std::make_shared<Impl>("given");
    container.registerInstance(instance).implements<Iface>();
    // A registered instance comes back as the same shared_ptr that was passed in.
    EXPECT_EQ(container.resolve<Impl>().value(), instance);
    EXPECT_EQ(container.resolve<Iface>().value().get(), static_cast<Iface*>(instance.get()));
}

TEST(Lifetime, PerRequestMakesANewInstanceForEveryOutsideRequest) {
    Container container;
    int made = 0;
    container.registerFactory<Impl>(Scope::perRequest, [&](Resolver&) {
        ++made;
        return std::make_shared<Impl>();
    });
    auto first = container.resolve<Impl>();
    auto second = container.resolve<Impl>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.value(), second.value());
    // Two outside requests make two instances, so made ends at 2.
    EXPECT_EQ(made, 2);
}

// A view model whose context and the context's other dependency both need the same per-request
// object; the repository is container-wide.
class ScreenGraph : public ::testing::Test {
protected:
    // The graph is ViewModel -> Context and Configuration; Context -> Repository, Shared and
    // Other; Other -> Shared. For autoRegister, the types after the first are what it is built
    // from.
    void SetUp() override {
        container.autoRegister<Repository>(Scope::container);
        container.registerFactory<Shared>(Scope::perRequest, [this](Resolver&) {
            ++sharedMade;
            return std::make_shared<Shared>();
        });
        container.autoRegister<Other, Shared>(Scope::perRequest);
        container.autoRegister<Context, Repository, Shared, Other>(Scope::perRequest);
        container.registerFactory<ViewModel::Configuration>(Scope::perRequest, [](Resolver&) {
            return std::make_shared<ViewModel::Configuration>(ViewModel::Configuration{"payload"});
        });
        container.autoRegister<ViewModel, Context, ViewModel::Configuration>(Scope::perRequest);
    }

    Container container;
    int sharedMade = 0;
};

TEST_F(ScreenGraph, OneRequestSharesItsPerRequestInstancesAndTheNextGetsFreshOnes) {
    auto first = container.resolve<ViewModel>();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->configuration->payload, "payload");
    // Shared is reached both directly from Context and through Other, yet one request builds it
    // only once.
    EXPECT_EQ(first->context->shared, first->context->other->shared);
    EXPECT_EQ(sharedMade, 1);

    auto second = container.resolve<ViewModel>();
    ASSERT_TRUE(second);
    EXPECT_NE(second->context, first->context);
    EXPECT_NE(second->context->shared, first->context->shared);
    // Repository is container-wide, so both requests share it, while the per-request objects are
    // new, bringing sharedMade to 2.
    EXPECT_EQ(second->context->repository, first->context->repository);
    EXPECT_EQ(sharedMade, 2);
}

TEST_F(ScreenGraph, AliasesAndNestedContainerRequestsJoinTheSameGraph) {
    container
        .registerFactory<Impl>(Scope::perRequest,
                               [](Resolver&) { return std::make_shared<Impl>(); })
        .implements<Iface>();
    struct Probe {
        std::shared_ptr<Impl> impl;
        std::shared_ptr<Iface> iface;
        std::shared_ptr<Shared> fromResolver;
        std::shared_ptr<Shared> fromContainer;
    };
    container.registerFactory<Probe>(Scope::perRequest, [this](Resolver& r) {
        auto probe = std::make_shared<Probe>();
        probe->impl = r.require<Impl>();
        probe->iface = r.require<Iface>();
        probe->fromResolver = r.require<Shared>();
        // A factory holding the container (as routers do) must not start a second graph.
        probe->fromContainer = container.resolve<Shared>().value();
        return probe;
    });

    auto probe = container.resolve<Probe>();
    ASSERT_TRUE(probe) << probe.error().message();
    // Within one request, Impl and its alias Iface resolve to the same instance, with Iface
    // pointing at its base subobject.
    EXPECT_EQ(probe->iface.get(), static_cast<Iface*>(probe->impl.get()));
    // The nested container.resolve inside the factory returns the same Shared as the Resolver
    // does, so it joined the outer request rather than starting a new one.
    EXPECT_EQ(probe->fromContainer, probe->fromResolver);
    EXPECT_EQ(sharedMade, 1);
}

}  // namespace
}  // namespace di_test
