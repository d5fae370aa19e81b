/*
 * Checks that failed resolutions come back as error values carrying a readable message, and that
 * the container stays usable afterwards. Each FailureCase pairs a setup step that registers
 * definitions with a request step that resolves one type and hands back its error. The
 * parameterized test runs both on a fresh Container and looks for every expected fragment in the
 * message. Two further tests cover a container-wide factory that throws once and is then retried,
 * and a factory that asks for a dependency it can live without.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Types.h"
#include "di/Container.h"

namespace di_test {
namespace {

using di::Container;
using di::ResolutionError;
using di::Resolver;
using di::Scope;

// The dependency is held as shared_ptr<void> so that A can hold a B before B is declared, which
// lets the cycle cases chain the two types both ways.
struct A {
    std::shared_ptr<void> next;
};
struct B {
    std::shared_ptr<void> next;
};

// One row of the parameterized test: name becomes the test-name suffix, setUp registers
// definitions, and request resolves a type and returns the error.
struct FailureCase {
    const char* name;
    std::function<void(Container&)> setUp;
    std::function<ResolutionError(Container&)> request;
    // Every fragment must appear in the message; names are checked demangled.
    std::vector<std::string> fragments;
};

// Googletest prints a parameter with this on failure; printing only the name keeps the
// std::function members out of the output.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the request step for a case: resolve T under tag, which is empty by default, expect a
// failure whose value() is null, and return its error for the fragment checks.
template <class T>
std::function<ResolutionError(Container&)> request(std::string tag = {}) {
    // The tag is captured by value because the lambda is stored in the case table and outlives
    // this call.
    return [tag](Container& c) {
        auto resolved = c.resolve<T>(tag);
        EXPECT_FALSE(resolved);
        EXPECT_EQ(resolved.value(), nullptr);
        return resolved.error();
    };
}

// A function-local static builds the table once, on first use, and gives ValuesIn a reference that
// stays valid for the whole run.
const std::vector<FailureCase>& failureCases() {
    static const std::vector<FailureCase> cases{
        {"Unregistered",
         [](Container&) {},
         request<ViewModel>(),
         {"cannot resolve di_test::ViewModel: nothing is registered for it"}},
        {"OtherTagOnly",
         [](Container& c) {
             // Only tag "a" exists, so asking for "b" should name the requested tag and list the
             // registered ones.
             c.registerFactory<ViewModel>(
                 Scope::perRequest, [](Resolver&) { return std::make_shared<ViewModel>(); }, "a");
         },
         request<ViewModel>("b"),
         {"di_test::ViewModel (tag \"b\")", "registered tags: \"a\""}},
        {"MissingDependency",
         [](Container& c) {
             c.autoRegister<Context>(Scope::perRequest);
             // The types after ViewModel are its dependencies; Configuration is never registered,
             // so the message should wrap the inner failure inside the outer one.
             c.autoRegister<ViewModel, Context, ViewModel::Configuration>(Scope::perRequest);
         },
         request<ViewModel>(),
         {"cannot resolve di_test::ViewModel: a dependency failed: cannot resolve "
          "di_test::ViewModel::Configuration: nothing is registered"}},
        {"FactoryThrows",
         [](Container& c) {
             c.registerFactory<Repository>(Scope::container,
                                           [](Resolver&) -> std::shared_ptr<Repository> {
                                               // A std::exception thrown by the factory should have
                                               // its what() text carried into the message.
                                               throw std::runtime_error("disk on fire");
                                           });
         },
         request<Repository>(),
         {"di_test::Repository", "the factory threw: disk on fire"}},
        {"FactoryThrowsNonException",
         [](Container& c) {
             // Throwing an int, which is not a std::exception, should still be caught and reported
             // as an unknown exception.
             c.registerFactory<Repository>(
                 Scope::perRequest, [](Resolver&) -> std::shared_ptr<Repository> { throw 42; });
         },
         request<Repository>(),
         {"di_test::Repository", "unknown exception"}},
        {"FactoryReturnsNull",
         [](Container& c) {
             c.registerFactory<Repository>(
                 Scope::perRequest, [](Resolver&) { return nullptr; }, "tagged");
         },
         request<Repository>("tagged"),
         {"di_test::Repository (tag \"tagged\")", "the factory returned null"}},
        {"NullInstance",
         [](Container& c) { c.registerInstance(std::shared_ptr<Repository>()); },
         request<Repository>(),
         {"di_test::Repository", "the registered instance is null"}},
        {"NoFactory",
         [](Container& c) { c.registerFactory<Repository>(Scope::perRequest, nullptr); },
         request<Repository>(),
         {"di_test::Repository", "no factory"}},
        {"AliasOfFailingImplementation",
         [](Container& c) {
             // Iface is answered by Impl, whose factory returns null, so the Iface message should
             // wrap Impl's failure.
             c.registerFactory<Impl>(Scope::container, [](Resolver&) {
                  return nullptr;
              }).implements<Iface>();
         },
         request<Iface>(),
         {"cannot resolve di_test::Iface: its implementation failed: cannot resolve "
          "di_test::Impl: the factory returned null"}},
        {"SelfCycle",
         [](Container& c) {
             c.registerFactory<A>(Scope::perRequest, [](Resolver& r) {
                 // A's factory requires A itself, so the reported path should start and end at A.
                 return std::make_shared<A>(A{r.require<A>()});
             });
         },
         request<A>(),
         {"dependency cycle: di_test::(anonymous namespace)::A -> "
          "di_test::(anonymous namespace)::A"}},
        {"TwoStepCycleOfContainerWideEntries",
         [](Container& c) {
             c.registerFactory<A>(Scope::container, [](Resolver& r) {
                 return std::make_shared<A>(A{r.require<B>()});
             });
             c.registerFactory<B>(Scope::container, [](Resolver& r) {
                 // Both are container-wide and B is requested first, so the expected path runs B
                 // -> A -> B.
                 return std::make_shared<B>(B{r.require<A>()});
             });
         },
         request<B>(),
         {"dependency cycle: di_test::(anonymous namespace)::B -> "
          "di_test::(anonymous namespace)::A -> di_test::(anonymous namespace)::B"}},
        {"CycleThroughAlias",
         [](Container& c) {
             // Impl needs A and A needs Iface, which Impl answers; the expected path names Impl
             // directly after A rather than Iface.
             c.registerFactory<Impl>(Scope::perRequest, [](Resolver& r) {
                  r.require<A>();
                  return std::make_shared<Impl>();
              }).implements<Iface>();
             c.registerFactory<A>(Scope::perRequest, [](Resolver& r) {
                 return std::make_shared<A>(A{r.require<Iface>()});
             });
         },
         request<A>(),
         {"dependency cycle: di_test::(anonymous namespace)::A -> di_test::Impl"}},
        {"CycleThroughNestedContainerRequest",
         [](Container& c) {
             // A factory that holds the container, as routers do, and asks it directly.
             c.registerFactory<A>(Scope::perRequest, [&c](Resolver&) {
                 // The factory asks the container itself rather than its Resolver; the cycle
                 // should still be found, and rethrowing turns it into a factory-threw message.
                 auto inner = c.resolve<A>();
                 if (!inner) throw std::runtime_error(inner.error().message());
                 return std::make_shared<A>(A{inner.value()});
             });
         },
         request<A>(),
         {"the factory threw: cannot resolve di_test::(anonymous namespace)::A: dependency cycle"}},
    };
    return cases;
}

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, IsAValueWithAReadableMessage) {
    Container container;
    GetParam().setUp(container);
    // Each case gets its own Container, so no registration carries over from the cases before it.
    const ResolutionError error = GetParam().request(container);
    const std::string message = error.message();
    for (const std::string& fragment : GetParam().fragments)
        EXPECT_NE(message.find(fragment), std::string::npos)
            << "missing \"" << fragment << "\" in: " << message;
    // Records the full message in the test report, so the wording can be read even when every
    // fragment matches.
    RecordProperty("message", message);
}

// The name generator uses each case's name, giving tests such as
// Container/Failure.IsAValueWithAReadableMessage/Unregistered.
INSTANTIATE_TEST_SUITE_P(Container, Failure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first call throws when attempts reaches 1, and that failure must not be kept; the second
// call builds and keeps the instance, and the third reuses it, so attempts ends at 2.
TEST(FailureRecovery, FailedContainerWideConstructionIsRetriedOnTheNextRequest) {
    Container container;
    int attempts = 0;
    container.registerFactory<Repository>(Scope::container, [&](Resolver&) {
        if (++attempts == 1) throw std::runtime_error("not yet");
        return std::make_shared<Repository>();
    });
    EXPECT_FALSE(container.resolve<Repository>());
    auto second = container.resolve<Repository>();
    ASSERT_TRUE(second);
    EXPECT_EQ(container.resolve<Repository>().value(), second.value());
    EXPECT_EQ(attempts, 2);
}

TEST(FailureRecovery, FactoryMayTreatADependencyAsOptional) {
    Container container;
    container.registerFactory<Context>(Scope::perRequest, [](Resolver& r) {
        auto context = std::make_shared<Context>();
        // resolve, unlike require, returns a result the factory can inspect, so the missing
        // Repository is left null instead of failing Context.
        auto missing = r.resolve<Repository>();
        EXPECT_FALSE(missing);
        EXPECT_NE(missing.error().message().find("di_test::Repository"), std::string::npos);
        context->shared = r.require<Shared>();
        return context;
    });
    // Shared is registered after Context's factory, which works because factories run only when
    // resolve is called.
    container.autoRegister<Shared>(Scope::perRequest);
    auto context = container.resolve<Context>();
    ASSERT_TRUE(context) << context.error().message();
    EXPECT_EQ(context->repository, nullptr);
    EXPECT_NE(context->shared, nullptr);
}

}  // namespace
}  // namespace di_test
