#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>

#include "lumora/Models/LumoraError.h"
#include "rx/ThreadPoolScheduler.h"

using kit::photos::Asset;
using kit::photos::AuthorizationStatus;
using kit::photos::CreationDateRange;
using Clock = std::chrono::system_clock;

namespace {

class LibraryLookupSource final : public SharedImageLookupSource {
public:
    explicit LibraryLookupSource(std::shared_ptr<kit::photos::PhotoLibrary> library)
        : library_(std::move(library)) {}

    rx::Single<AuthorizationStatus> authorization() const override {
        return rx::Single<AuthorizationStatus>::deferred([library = library_] {
            return rx::Single<AuthorizationStatus>::just(
                library->authorizationStatus(kit::photos::AccessLevel::readWrite));
        });
    }

    std::vector<Asset> fetchAssets(const CreationDateRange& range) const override {
        std::vector<Asset> assets;
        library_->fetchAssets(range).enumerate([&](const Asset& asset, std::size_t) {
            assets.push_back(asset);
            return true;
        });
        return assets;
    }

    std::optional<std::string> firstResourceFilename(const Asset& asset) const override {
        const auto resources = library_->assetResources(asset);
        if (resources.empty()) return std::nullopt;
        return resources.front().originalFilename;
    }

private:
    std::shared_ptr<kit::photos::PhotoLibrary> library_;
};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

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
    return Clock::from_time_t(start);
}

std::vector<Asset> matching(const SharedImageLookupSource& source, const CreationDateRange& window,
                            const std::vector<SharedImageInfo>& infos) {
    std::set<std::string> names;
    for (const auto& info : infos) names.insert(lowered(info.filename));
    std::vector<Asset> found;
    for (Asset& asset : source.fetchAssets(window)) {
        const auto filename = source.firstResourceFilename(asset);
        if (!filename) continue;
        const std::string stem = std::filesystem::path(lowered(*filename)).stem().string();
        if (names.count(stem) != 0) found.push_back(std::move(asset));
    }
    return found;
}

}  // namespace

std::shared_ptr<SharedImageLookupSource> makeSharedImageLookupSource(
    std::shared_ptr<kit::photos::PhotoLibrary> library) {
    return std::make_shared<LibraryLookupSource>(std::move(library));
}

std::optional<CreationDateRange> sharedImageDayWindow(const std::vector<SharedImageInfo>& infos) {
    if (infos.empty()) return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(
        infos.begin(), infos.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    const auto from = startOfLocalDay(earliest->date, 0);
    const auto to = startOfLocalDay(latest->date, 1);
    if (!from || !to) return std::nullopt;
    return CreationDateRange{*from, *to};
}

rx::Single<std::vector<Asset>> lookupSharedImages(
    std::shared_ptr<const SharedImageLookupSource> source, std::vector<SharedImageInfo> infos,
    rx::SchedulerPtr scheduler) {
    using Result = std::vector<Asset>;
    return source->authorization().flatMap(
        [source, infos = std::move(infos), scheduler](AuthorizationStatus status) {
            if (status != AuthorizationStatus::authorized) {
                return rx::Single<Result>::error(
                    std::make_exception_ptr(LumoraError::photoLibraryNoAuthorization()));
            }
            return rx::Single<Result>::deferred([source, infos] {
                       if (infos.empty()) return rx::Single<Result>::just({});
                       const auto window = sharedImageDayWindow(infos);
                       if (!window) return rx::Single<Result>::just({});
                       return rx::Single<Result>::just(matching(*source, *window, infos));
                   })
                .subscribeOn(scheduler);
        });
}

rx::Single<std::vector<Asset>> GetAssetsForSharedImageInfoFromHolder::getAssets(
    std::vector<SharedImageInfo> infos) const {
    return lookupSharedImages(sharedImageLookupSource(), std::move(infos),
                              rx::ThreadPoolScheduler::shared());
}
