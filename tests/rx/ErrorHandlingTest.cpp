/*
 * Tests retry and the catch operators on synchronous and subject-driven sources. A parameter table
 * sets how often a source fails before it succeeds and how many subscriptions retry should make.
 * Other tests check that catchAndReturn and catchError replace an error with other values, and
 * that exceptions thrown inside map or inside a subscribe function arrive as errors instead of
 * escaping.
 */
#include <gtest/gtest.h>

#include "rx/Observable.h"
#include "rx/Subjects.h"

namespace {

// One row of the retry table: the argument given to retry, how the source behaves, and what a
// synchronous run should leave behind.
struct RetryCase {
    std::size_t maxAttempts;
    int failuresBeforeSuccess;  // the source fails this many times, then emits 42 and completes
    int expectedSubscriptions;
    bool expectSuccess;
};

class RetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryTest, SubscribesAtMostMaxAttemptsTimesAndStopsAfterASuccess) {
    const auto& c = GetParam();
    auto failure = std::make_exception_ptr(std::runtime_error("try again"));
    int subscriptions = 0;
    auto source = rx::Observable<int>::create([&](rx::Observer<int> o) {
        // The counter grows on every subscription, including each one retry makes, so it also
        // counts the attempts.
        if (++subscriptions <= c.failuresBeforeSuccess) {
            o.onError(failure);
        } else {
            o.onNext(42);
            o.onCompleted();
        }
        return rx::Disposable();
    });

    std::vector<int> values;
    rx::Error error;
    bool completed = false;
    source.retry(c.maxAttempts)
        .subscribe([&](int v) { values.push_back(v); }, [&](rx::Error e) { error = e; },
                   [&] { completed = true; });

    EXPECT_EQ(subscriptions, c.expectedSubscriptions);
    if (c.expectSuccess) {
        EXPECT_EQ(values, std::vector<int>{42});
        EXPECT_TRUE(completed);
        EXPECT_FALSE(error);
    } else {
        EXPECT_TRUE(values.empty());
        // The error reported is the same exception_ptr the source raised, not a wrapped or new
        // one.
        EXPECT_EQ(error, failure);  // the last error is passed on
    }
}

// For example, {3, 2, 3, true} fails twice and succeeds on the third subscription, {3, 10, 3,
// false} stops after three, and {0, 1, 1, false} shows that zero attempts still subscribes once.
INSTANTIATE_TEST_SUITE_P(Cases, RetryTest,
                         ::testing::Values(RetryCase{3, 0, 1, true}, RetryCase{3, 2, 3, true},
                                           RetryCase{3, 3, 3, false}, RetryCase{3, 10, 3, false},
                                           RetryCase{1, 1, 1, false}, RetryCase{0, 1, 1, false},
                                           RetryCase{1000, 999, 1000, true}));

TEST(RetryTest, ResubscribesAfterAnAsynchronousError) {
    rx::PublishSubject<int> attempts;
    int subscriptions = 0;
    std::vector<int> values;
    rx::DisposeBag bag;
    attempts.asObservable()
        .doOnSubscribe([&] { ++subscriptions; })
        .flatMap([](int v) {
            return v < 0 ? rx::Observable<int>::error(
                               std::make_exception_ptr(std::runtime_error("negative")))
                         : rx::Observable<int>::just(v);
        })
        .retry(2)
        .subscribe([&](int v) { values.push_back(v); })
        .disposed(bag);
    // 1 goes through just. -1 makes flatMap fail, so retry subscribes to the subject again and
    // doOnSubscribe counts a second time. 2 then arrives on the new subscription, and nothing
    // earlier is replayed.
    attempts.onNext(1);
    attempts.onNext(-1);
    attempts.onNext(2);

    EXPECT_EQ(subscriptions, 2);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
}

TEST(CatchTest, CatchAndReturnEmitsTheFallbackThenCompletes) {
    auto failure = std::make_exception_ptr(std::runtime_error("x"));
    std::vector<int> values;
    bool completed = false;
    rx::Observable<int>::create([&](rx::Observer<int> o) {
        o.onNext(1);
        o.onError(failure);
        return rx::Disposable();
    })
        .catchAndReturn(-1)
        .subscribe([&](int v) { values.push_back(v); }, {}, [&] { completed = true; });

    // catchAndReturn keeps the value sent before the error, adds the fallback, and then completes
    // instead of failing.
    EXPECT_EQ(values, (std::vector<int>{1, -1}));
    EXPECT_TRUE(completed);
}

TEST(CatchTest, CatchErrorSwitchesToTheHandlersStream) {
    auto failure = std::make_exception_ptr(std::runtime_error("x"));
    rx::Error seen;
    std::vector<int> values;
    rx::Observable<int>::error(failure)
        .catchError([&](rx::Error e) {
            seen = e;
            return rx::Observable<int>::from({7, 8});
        })
        .subscribe([&](int v) { values.push_back(v); });

    // The handler receives the original error, and its replacement stream's values follow.
    EXPECT_EQ(seen, failure);
    EXPECT_EQ(values, (std::vector<int>{7, 8}));
}

TEST(CatchTest, ExceptionsInsideOperatorsBecomeErrors) {
    rx::Error error;
    std::vector<int> values;
    rx::Observable<int>::from({1, 2, 3})
        .map([](int v) {
            if (v == 2) throw std::runtime_error("bad value");
            return v;
        })
        .subscribe([&](int v) { values.push_back(v); }, [&](rx::Error e) { error = e; });

    // The throw at value 2 ends the stream, so 3 is never delivered and the exception arrives as
    // the error.
    EXPECT_EQ(values, std::vector<int>{1});
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

TEST(CatchTest, ExceptionThrownWhileSubscribingIsDeliveredNotThrown) {
    rx::Error error;
    auto source = rx::Observable<int>::create(
        [](rx::Observer<int>) -> rx::Disposable { throw std::logic_error("cannot start"); });
    // A throw from the subscribe function given to create must reach onError, not escape from
    // subscribe.
    EXPECT_NO_THROW(source.subscribe([](int) {}, [&](rx::Error e) { error = e; }));
    EXPECT_TRUE(error);
}

}  // namespace
