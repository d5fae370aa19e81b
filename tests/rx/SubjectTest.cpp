/*
 * Tests for subjects and relays: PublishSubject passes on only what comes after a subscription,
 * BehaviorSubject keeps a current value and gives it to each new subscriber, and ReplaySubject
 * keeps a buffer of recent values. Recorder gathers each subscriber's events through callbacks
 * that point back at it, and DisposeBag ends those subscriptions when the test finishes. The tests
 * also check terminal events for late subscribers, that copies share one subject, emission from
 * inside an observer, and that a subscription never disposed does not keep the subject alive.
 */
#include <gtest/gtest.h>

#include "rx/Subjects.h"

namespace {

// observer() captures this, so a Recorder must outlive any subscription made with its observer.
template <class T>
struct Recorder {
    std::vector<T> values;
    // A count rather than a flag, so a second completion would show up as 2.
    int completed = 0;
    rx::Error error;
    rx::Observer<T> observer() {
        return {[this](const T& v) { values.push_back(v); }, [this](rx::Error e) { error = e; },
                [this] { ++completed; }};
    }
};

TEST(SubjectTest, PublishSubjectDeliversOnlyLaterValues) {
    rx::PublishSubject<int> subject;
    // No observer exists yet, so this value is lost.
    subject.onNext(1);
    Recorder<int> r;
    rx::DisposeBag bag;
    subject.asObservable().subscribe(r.observer()).disposed(bag);
    EXPECT_TRUE(subject.hasObservers());
    subject.onNext(2);
    // Completion ends the subject: the 3 after it is dropped and the observer list is cleared, as
    // hasObservers shows.
    subject.onCompleted();
    subject.onNext(3);
    EXPECT_EQ(r.values, std::vector<int>{2});
    EXPECT_EQ(r.completed, 1);
    EXPECT_FALSE(subject.hasObservers());
}

TEST(SubjectTest, BehaviorSubjectGivesTheCurrentValueAtOnce) {
    // The starting 1 is replaced before anyone subscribes, so the subscriber gets only 2, at once.
    rx::BehaviorSubject<int> subject(1);
    subject.onNext(2);
    Recorder<int> r;
    rx::DisposeBag bag;
    subject.asObservable().subscribe(r.observer()).disposed(bag);
    EXPECT_EQ(r.values, std::vector<int>{2});
    subject.onNext(3);
    EXPECT_EQ(r.values, (std::vector<int>{2, 3}));
    EXPECT_EQ(subject.value(), 3);
}

TEST(SubjectTest, EndedSubjectsGiveLateSubscribersTheTerminalEvent) {
    auto failure = std::make_exception_ptr(std::runtime_error("x"));
    rx::BehaviorSubject<int> behavior(1);
    // After the error a late subscriber gets only the error, while value() still returns the last
    // value, 1.
    behavior.onError(failure);
    Recorder<int> r;
    behavior.asObservable().subscribe(r.observer());
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.error, failure);
    EXPECT_EQ(behavior.value(), 1);
}

TEST(SubjectTest, ReplaySubjectReplaysTheLastNThenTheEnd) {
    // The buffer holds the last 2 values, so after 1, 2, 3 it holds 2 and 3. live gets those on
    // subscribe and then 4; late, arriving after completion, gets the last two, 3 and 4, and then
    // the completion.
    auto subject = rx::ReplaySubject<int>::create(2);
    for (int v : {1, 2, 3}) subject.onNext(v);
    Recorder<int> live;
    rx::DisposeBag bag;
    subject.asObservable().subscribe(live.observer()).disposed(bag);
    subject.onNext(4);
    subject.onCompleted();
    Recorder<int> late;
    subject.asObservable().subscribe(late.observer());

    EXPECT_EQ(live.values, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(late.values, (std::vector<int>{3, 4}));
    EXPECT_EQ(late.completed, 1);
}

TEST(SubjectTest, RelaysDeliverLikeTheirSubjects) {
    // Relays only accept values and have no terminal events. The PublishRelay drops the 0 sent
    // before any subscriber, while the BehaviorRelay gives "idle" on subscribe and then "busy".
    rx::PublishRelay<int> taps;
    rx::BehaviorRelay<std::string> state("idle");
    taps.accept(0);
    Recorder<int> tapRecorder;
    Recorder<std::string> stateRecorder;
    rx::DisposeBag bag;
    taps.asObservable().subscribe(tapRecorder.observer()).disposed(bag);
    state.asObservable().subscribe(stateRecorder.observer()).disposed(bag);
    taps.accept(1);
    state.accept("busy");

    EXPECT_EQ(tapRecorder.values, std::vector<int>{1});
    EXPECT_EQ(stateRecorder.values, (std::vector<std::string>{"idle", "busy"}));
    EXPECT_EQ(state.value(), "busy");
}

TEST(SubjectTest, CopiesShareTheSubject) {
    rx::PublishSubject<int> subject;
    // The copy shares the same state, so a value sent through it reaches an observer subscribed
    // through the original.
    auto copy = subject;
    Recorder<int> r;
    rx::DisposeBag bag;
    subject.asObservable().subscribe(r.observer()).disposed(bag);
    copy.onNext(5);
    EXPECT_EQ(r.values, std::vector<int>{5});
}

TEST(SubjectTest, AnObserverMayEmitIntoTheSubjectAgain) {
    rx::PublishSubject<int> subject;
    std::vector<int> seen;
    rx::DisposeBag bag;
    // The observer sends the next value from inside onNext until it reaches 3; all three values
    // must arrive in order.
    subject.asObservable()
        .subscribe([&](int v) {
            seen.push_back(v);
            if (v < 3) subject.onNext(v + 1);
        })
        .disposed(bag);
    subject.onNext(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(SubjectTest, AbandonedSubscriptionDoesNotKeepTheSubjectAlive) {
    std::weak_ptr<int> token;
    {
        auto owned = std::make_shared<int>(0);
        token = owned;
        rx::PublishSubject<int> subject;
        // The returned subscription is discarded. Once the subject leaves scope, the lambda's copy
        // of owned must be released, which is what the expired weak_ptr shows.
        subject.asObservable().subscribe([owned](int) {});
    }
    EXPECT_TRUE(token.expired());
}

TEST(SubjectTest, SubjectFeedsFromAnotherStream) {
    rx::BehaviorSubject<int> target(0);
    rx::Observable<int>::from({1, 2}).subscribe(
        rx::Observer<int>{[&](const int& v) { target.onNext(v); }, {}, {}});
    EXPECT_EQ(target.value(), 2);
    rx::PublishSubject<int> sink;
    Recorder<int> r;
    rx::DisposeBag bag;
    sink.asObservable().subscribe(r.observer()).disposed(bag);
    // asObserver forwards every event, including completion, so r records 7 and one completion.
    rx::Observable<int>::from({7}).subscribe(sink.asObserver());
    EXPECT_EQ(r.values, std::vector<int>{7});
    EXPECT_EQ(r.completed, 1);
}

}  // namespace
