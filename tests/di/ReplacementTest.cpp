/*
 * Checks what registering again under the same type and tag does. A new registration replaces the
 * old one, including a container-wide instance that was already built. It also drops the aliases
 * the old definition answered for, unless a newer registration has since taken the alias over.
 * Tags keep definitions and their aliases separate.
 */
#include <gtest/gtest.h>

#include "Types.h"
#include "di/Container.h"

namespace di_test {
namespace {

using di::Container;
using di::Resolver;
using di::Scope;

// Each Impl is built with the given name, so a test can tell which registration answered; the
// Definition is returned so callers can chain implements.
di::Definition<Impl>& registerImpl(Container& container, const std::string& name,
                                   Scope scope = Scope::perRequest, const std::string& tag = {}) {
    return container.registerFactory<Impl>(
        scope, [name](Resolver&) { return std::make_shared<Impl>(name); }, tag);
}

TEST(Replacement, LaterRegistrationWinsEvenAfterTheFirstInstanceWasMade) {
    Container container;
    registerImpl(container, "first", Scope::container);
    ASSERT_EQ(container.resolve<Impl>()->name, "first");

    // "first" was already built and kept container-wide, yet the new registration should answer
    // from now on.
    registerImpl(container, "second", Scope::container);
    EXPECT_EQ(container.resolve<Impl>()->name, "second");
}

TEST(Replacement, ReplacingADefinitionDropsTheTypesItAnsweredFor) {
    Container container;
    registerImpl(container, "first").implements<Iface>();
    ASSERT_TRUE(container.isRegistered<Iface>());

    // Registering again without implements removes the Iface alias, which the third registration
    // then adds back.
    registerImpl(container, "second");
    EXPECT_FALSE(container.isRegistered<Iface>());
    EXPECT_FALSE(container.resolve<Iface>());

    registerImpl(container, "third").implements<Iface>();
    auto iface = container.resolve<Iface>();
    ASSERT_TRUE(iface);
    EXPECT_EQ(dynamic_cast<Impl&>(*iface).name, "third");
}

TEST(Replacement, AnAliasTakenOverByANewerRegistrationSurvivesItsOldOwner) {
    Container container;
    registerImpl(container, "old owner").implements<Iface>();
    // Iface now has its own definition, so replacing Impl should leave Iface answered by "direct".
    container.registerFactory<Iface>(Scope::perRequest,
                                     [](Resolver&) { return std::make_shared<Impl>("direct"); });

    registerImpl(container, "replacement");
    auto iface = container.resolve<Iface>();
    ASSERT_TRUE(iface);
    EXPECT_EQ(dynamic_cast<Impl&>(*iface).name, "direct");
}

TEST(Replacement, TagsKeepDefinitionsAndTheirAliasesApart) {
    Container container;
    registerImpl(container, "plain");
    registerImpl(container, "tagged", Scope::perRequest, "t").implements<Iface>();

    EXPECT_EQ(container.resolve<Impl>()->name, "plain");
    EXPECT_EQ(container.resolve<Impl>("t")->name, "tagged");
    EXPECT_TRUE(container.isRegistered<Iface>("t"));
    EXPECT_FALSE(container.isRegistered<Iface>());

    // Replacing under tag "t" drops that tag's Iface alias and leaves the untagged Impl alone.
    registerImpl(container, "retagged", Scope::perRequest, "t");
    EXPECT_EQ(container.resolve<Impl>()->name, "plain");
    EXPECT_FALSE(container.isRegistered<Iface>("t"));
}

}  // namespace
}  // namespace di_test
