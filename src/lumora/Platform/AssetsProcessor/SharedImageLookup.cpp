#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "lumora/Models/LumoraError.h"

using kit::photos::Asset;
using kit::photos::CreationDateRange;
using Clock = std::chrono::system_clock;

namespace {

// Midnight of the local day `dayOffset` days after the one holding `date`.
std::optional<Clock::time_point> startOfLocalDay(Clock::time_point date, int dayOffset) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch());
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_mday += dayOffset;
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t start = std::mktime(&local);
    if (start == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    // The clock counts nanoseconds: the days of its first and last ticks reach past it.
    constexpr auto kEarliest =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::min());
    constexpr auto kLatest =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max());
    if (start < kEarliest.count() || start > kLatest.count()) return std::nullopt;
    return Clock::from_time_t(start);
}

}  // namespace

std::optional<CreationDateRange> sharedImageDayWindow(const std::vector<SharedImageInfo>& infos) {
    if (infos.empty()) return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(
        infos.begin(), infos.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    const auto from = startOfLocalDay(earliest->date, 0);
    // The start of the next day, not its last second: with a half-open window that keeps the
    // photos of the latest day's final second.
    const auto to = startOfLocalDay(latest->date, 1);
    if (!from || !to) return std::nullopt;
    return CreationDateRange{*from, *to};
}

rx::Single<std::vector<Asset>> GetAssetsForSharedImageInfoFromHolder::getAssets(
    std::vector<SharedImageInfo> infos) const {
    using Result = std::vector<Asset>;
    const auto repository = photoLibraryRepository();
    // "Not asked yet" is no answer: a window started by a link looks up before anyone was asked,
    // and the authorization stream asks.
    return repository->authorization()
        .filter([](PhotoLibraryPermission permission) {
            return permission != PhotoLibraryPermission::notAsk;
        })
        .take(1)
        .asSingle()
        .flatMap([repository, infos = std::move(infos)](PhotoLibraryPermission permission) {
            if (permission != PhotoLibraryPermission::authorized) {
                return rx::Single<Result>::error(
                    std::make_exception_ptr(LumoraError::photoLibraryNoAuthorization()));
            }
            // A photo handed over at start-up may be one the library is still reading.
            return repository->indexing()
                .filter([](const kit::photos::IndexingProgress& progress) {
                    return !progress.scanning;
                })
                .take(1)
                .asSingle()
                .flatMap([repository, infos](const kit::photos::IndexingProgress&) {
                    return repository->assets(infos);
                });
        });
}
