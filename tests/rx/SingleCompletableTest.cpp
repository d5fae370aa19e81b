/*
 * Tests for Single, which delivers one success or one error per subscription, and Completable,
 * which reports only completion or an error. Most cases run synchronously, so results can be
 * checked as soon as subscribe returns. The observeOn case uses a virtual time scheduler that
 * holds delivery until start() runs its queue. PendingTasks builds completables that record their
 * start and store their callbacks, so a test can end them later and check how merge and
 * mergeDelayError order results and errors.
 */
#include <gtest/gtest.h>

#include "ProbeSource.h"
#include "rx/Completable.h"
#include "rx/Single.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using namespace std::chrono_literals;

// Each call makes a new exception, so errors are told apart by identity: immediateFailure equals
// itself but not a later failure("later").
rx::Error failure(const char* what) {
    return std::make_exception_ptr(std::runtime_error(what));
}

TEST(SingleTest, CreateDeliversOneValueOrOneError) {
    int subscriptions = 0;
    // The producer calls onSuccess twice and then onError, but the assertions expect only the
    // first call to reach the subscriber: a Single stops at its first terminal event.
    auto single = rx::Single<int>::create([&](auto onSuccess, auto onError) {
        ++subscriptions;
        onSuccess(1);
        onSuccess(2);
        onError(failure("ignored"));
        return rx::Disposable();
    });
    EXPECT_EQ(subscriptions, 0);  // nothing starts before subscribe
    std::vector<int> values;
    // A default rx::Error is empty, so EXPECT_FALSE below shows that the onError call after the
    // success was dropped.
    rx::Error error;
    single.subscribe([&](int v) { values.push_back(v); }, [&](rx::Error e) { error = e; });
    EXPECT_EQ(values, std::vector<int>{1});
    EXPECT_FALSE(error);
}

TEST(SingleTest, MapFlatMapAndCatch) {
    std::string result;
    // Traced: just(20) gives 20, map gives 21, and flatMap turns it into a Single<std::string>
    // holding "21".
    rx::Single<int>::just(20)
        .map([](int v) { return v + 1; })
        .flatMap([](int v) { return rx::Single<std::string>::just(std::to_string(v)); })
        .subscribe([&](const std::string& v) { result = v; });
    EXPECT_EQ(result, "21");

    int fallback = 0;
    // catchAndReturn turns the error into a success carrying -1, so the success handler runs even
    // though the source failed.
    rx::Single<int>::error(failure("x")).catchAndReturn(-1).subscribe([&](int v) { fallback = v; });
    EXPECT_EQ(fallback, -1);
}

TEST(SingleTest, RetryResubscribesUntilSuccess) {
    int attempts = 0;
    // retry re-runs this producer on each resubscription, so attempts counts subscriptions: it
    // fails on attempts 1 and 2 and succeeds on attempt 3 with the value 3, within the limit of 5
    // given to retry.
    auto flaky = rx::Single<int>::create([&](auto onSuccess, auto onError) {
        if (++attempts < 3) {
            onError(failure("flaky"));
        } else {
            onSuccess(attempts);
        }
        return rx::Disposable();
    });
    int value = 0;
    flaky.retry(5).subscribe([&](int v) { value = v; });
    EXPECT_EQ(value, 3);
    EXPECT_EQ(attempts, 3);
}

TEST(SingleTest, AsSingleTakesTheFirstValueOrFailsWhenEmpty) {
    ProbeSource<int> probe;
    int value = 0;
    // asSingle takes the first value, 4. The 5 emitted after it is not delivered, and the probe's
    // single disposal shows that the source was released once the value arrived.
    probe.observable().asSingle().subscribe([&](int v) { value = v; });
    probe.emit(4);
    probe.emit(5);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(probe.disposals(), 1);

    rx::Error error;
    // An observable that completes with no value becomes a NoElementsError from asSingle.
    rx::Observable<int>::empty().asSingle().subscribe([](int) {}, [&](rx::Error e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), rx::NoElementsError);
}

TEST(SingleTest, ObserveOnDeliversThroughTheScheduler) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    int value = 0;
    // observeOn hands delivery to the scheduler, so value is still 0 until start() runs the queued
    // work.
    rx::Single<int>::just(9).observeOn(scheduler).subscribe([&](int v) { value = v; });
    EXPECT_EQ(value, 0);
    scheduler->start();
    EXPECT_EQ(value, 9);
}

// Completables whose ends the test decides: each records that it started and keeps its
// callbacks; one kind fails as it starts.
struct PendingTasks {
    std::vector<std::string> started;
    // Holds one entry per task() subscription, in start order; failingAtOnce adds nothing here or
    // to fails, so in the merge tests index 0 is "a" and index 1 is "b".
    std::vector<std::function<void()>> completions;
    std::vector<std::function<void(rx::Error)>> fails;

    // Captures this, so the PendingTasks must outlive every subscription made to the completables
    // it returns.
    rx::Completable task(std::string name) {
        return rx::Completable::create([this, name](auto onCompleted, auto onError) {
            started.push_back(name);
            completions.push_back(onCompleted);
            fails.push_back(onError);
            return rx::Disposable();
        });
    }
    // Fails during subscribe, before any later completable in the same merge has started.
    rx::Completable failingAtOnce(rx::Error error) {
        return rx::Completable::create([this, error](auto, auto onError) {
            started.push_back("failing");
            onError(error);
            return rx::Disposable();
        });
    }
};

TEST(CompletableTest, MergeStartsAllReportsTheFirstErrorAndIgnoresLaterOnes) {
    PendingTasks tasks;
    const auto immediateFailure = failure("at once");
    std::vector<rx::Error> errors;
    rx::Completable::merge(
        {tasks.failingAtOnce(immediateFailure), tasks.task("a"), tasks.task("b")})
        .subscribe([] {}, [&](rx::Error e) { errors.push_back(e); });
    // Every task is failed after the merge has already reported its error; errors must still hold
    // only the first one.
    for (const auto& fail : tasks.fails) fail(failure("later"));

    // All three started, so merge subscribes to every source even though the first one fails at
    // once.
    EXPECT_EQ(tasks.started, (std::vector<std::string>{"failing", "a", "b"}));
    EXPECT_EQ(errors, std::vector<rx::Error>{immediateFailure});
}

TEST(CompletableTest, MergeCompletesWhenAllComplete) {
    std::vector<std::function<void()>> completions;
    // Each call gives a completable that stores its onCompleted, so the test decides when each one
    // ends.
    auto task = [&] {
        return rx::Completable::create([&](auto onCompleted, auto) {
            completions.push_back(onCompleted);
            return rx::Disposable();
        });
    };
    bool completed = false;
    rx::Completable::merge({task(), task()}).subscribe([&] { completed = true; });
    ASSERT_EQ(completions.size(), 2u);
    completions[0]();
    // One of the two has completed, which is not enough for the merge.
    EXPECT_FALSE(completed);
    completions[1]();
    EXPECT_TRUE(completed);

    bool emptyCompleted = false;
    // With no sources there is nothing to wait for, so the merge completes during subscribe.
    rx::Completable::merge({}).subscribe([&] { emptyCompleted = true; });
    EXPECT_TRUE(emptyCompleted);
}

TEST(CompletableTest, MergeDelayErrorReportsTheFirstErrorOnlyOnceAllHaveEnded) {
    PendingTasks tasks;
    const auto immediateFailure = failure("at once");
    std::vector<rx::Error> errors;
    bool completed = false;
    // mergeDelayError keeps the first error and reports it only once every source has ended.
    rx::Completable::mergeDelayError(
        {tasks.failingAtOnce(immediateFailure), tasks.task("a"), tasks.task("b")})
        .subscribe([&] { completed = true; }, [&](rx::Error e) { errors.push_back(e); });
    EXPECT_EQ(tasks.started, (std::vector<std::string>{"failing", "a", "b"}));

    // completions[0] is task "a", because failingAtOnce stored no callbacks.
    tasks.completions[0]();
    EXPECT_TRUE(errors.empty()) << "b is still running";
    // fails[1] is "b". Once it fails, all three have ended, and the error reported is the earlier
    // immediateFailure, not this later one; completion is not reported.
    tasks.fails[1](failure("later"));
    EXPECT_EQ(errors, std::vector<rx::Error>{immediateFailure});
    EXPECT_FALSE(completed);

    bool allCompleted = false;
    // With no errors among the sources, the merge completes normally.
    rx::Completable::mergeDelayError({rx::Completable::empty(), rx::Completable::empty()})
        .subscribe([&] { allCompleted = true; });
    EXPECT_TRUE(allCompleted);
    bool emptyCompleted = false;
    rx::Completable::mergeDelayError({}).subscribe([&] { emptyCompleted = true; });
    EXPECT_TRUE(emptyCompleted);
}

TEST(CompletableTest, AndThenRunsInSequenceAndStopsOnError) {
    std::vector<std::string> log;
    auto step = [&](std::string name) {
        // deferred runs its factory at subscription time, so a step logs only when it is
        // subscribed. That is why log is still empty after the sequence is built.
        return rx::Completable::deferred([&, name] {
            log.push_back(name);
            return rx::Completable::empty();
        });
    };
    bool completed = false;
    // andThen subscribes to the second completable only after the first completes, which gives the
    // log order one, two.
    auto sequence = step("one").andThen(step("two"));
    EXPECT_TRUE(log.empty());
    sequence.subscribe([&] { completed = true; });
    EXPECT_EQ(log, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(completed);

    log.clear();
    rx::Error error;
    // The error ends the chain before the next step is subscribed, so the "never" factory does not
    // run.
    rx::Completable::error(failure("stop"))
        .andThen(step("never"))
        .subscribe([] {}, [&](rx::Error e) { error = e; });
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(error);
}

TEST(CompletableTest, AndThenObservableAndAsObservable) {
    std::vector<int> values;
    // After the completable completes, andThen passes on the observable's values 1 and 2.
    rx::Completable::empty().andThen(rx::Observable<int>::from({1, 2})).subscribe([&](int v) {
        values.push_back(v);
    });
    EXPECT_EQ(values, (std::vector<int>{1, 2}));

    bool completed = false;
    // asCompletable drops the values and keeps only the completion, and asObservable turns it back
    // into an Observable<Unit> with no values, so the onNext handler fails the test if it is ever
    // called; {} leaves errors unhandled.
    rx::Observable<int>::from({1, 2}).asCompletable().asObservable().subscribe(
        [](rx::Unit) { FAIL() << "a completable emits no values"; }, {}, [&] { completed = true; });
    EXPECT_TRUE(completed);
}

}  // namespace
