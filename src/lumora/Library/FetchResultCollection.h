// A random-access view over an asset fetch result that builds each asset only when it is read.
// A value; copies share the fetch result and may be read from any thread.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "kit/photos/FetchResult.h"
#include "rx/Scheduler.h"
#include "rx/Single.h"

class FetchResultCollection {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = kit::photos::Asset;
        using difference_type = std::ptrdiff_t;
        using reference = kit::photos::Asset;
        using pointer = void;

        Iterator() = default;
        Iterator(const FetchResultCollection* owner, std::size_t index)
            : owner_(owner), index_(index) {}

        kit::photos::Asset operator*() const { return (*owner_)[index_]; }
        kit::photos::Asset operator[](difference_type n) const {
            return (*owner_)[index_ + static_cast<std::size_t>(n)];
        }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            auto copy = *this;
            ++index_;
            return copy;
        }
        Iterator& operator--() {
            --index_;
            return *this;
        }
        Iterator operator--(int) {
            auto copy = *this;
            --index_;
            return copy;
        }
        Iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const Iterator& a, const Iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        const FetchResultCollection* owner_ = nullptr;
        std::size_t index_ = 0;
    };

    using value_type = kit::photos::Asset;
    using size_type = std::size_t;
    using const_iterator = Iterator;

    FetchResultCollection() = default;
    explicit FetchResultCollection(kit::photos::AssetFetchResult base) : base_(std::move(base)) {}

    const kit::photos::AssetFetchResult& base() const { return base_; }

    std::size_t size() const { return base_.count(); }
    bool empty() const { return base_.count() == 0; }
    // Reads the asset from the library now. Throws std::out_of_range past the end.
    kit::photos::Asset operator[](std::size_t index) const { return base_.object(index); }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // Reads every asset in order on `scheduler`, checking between assets whether the request
    // was disposed. Succeeds with std::nullopt when it was cancelled before the end.
    rx::Single<std::optional<std::vector<kit::photos::Asset>>> resolveLazyAssets(
        rx::SchedulerPtr scheduler = userInteractiveScheduler()) const;

    // Shared pool kept apart from the background pool, so reading a whole album for the user
    // never waits behind thumbnail work.
    static rx::SchedulerPtr userInteractiveScheduler();

private:
    kit::photos::AssetFetchResult base_;
};
