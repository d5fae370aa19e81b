/*
 * Adapts Qt's QGeoPositionInfoSource to PositionSource and decides which Qt plugin to create. The
 * constructor connects the Qt source's positionUpdated and errorOccurred signals to the handlers
 * given later through setHandlers, converting each fix with positionFrom and each error with
 * errorFrom. makeSystemPositionSource picks an NMEA log from the environment variable, then from
 * its argument, and otherwise the default Qt source; makeNmeaReplaySource checks that the file
 * exists before asking Qt for the plugin. The factories return null when Qt cannot create a
 * source.
 */
#include "kit/location/QtPositionSource.h"

#include <QDateTime>
#include <QGeoPositionInfoSource>
#include <QString>
#include <QVariantMap>
#include <cmath>
#include <cstdlib>

namespace kit::location {
namespace {

Position positionFrom(const QGeoPositionInfo& info) {
    Position position;
    position.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
    // Accuracy is copied only when present and finite, so the Position default of -1 marks it as
    // unknown.
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (std::isfinite(accuracy)) position.horizontalAccuracy = accuracy;
    }
    // An invalid timestamp leaves the time_point at its default, the clock's epoch.
    if (info.timestamp().isValid()) {
        position.timestamp = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(info.timestamp().toMSecsSinceEpoch()));
    }
    return position;
}

class QtPositionSource final : public PositionSource {
public:
    explicit QtPositionSource(std::unique_ptr<QGeoPositionInfoSource> source)
        : source_(std::move(source)) {
        // The Qt source is the connection's context object, so the connections end when source_ is
        // destroyed together with this object, whose pointer the lambdas capture.
        QObject::connect(source_.get(), &QGeoPositionInfoSource::positionUpdated, source_.get(),
                         [this](const QGeoPositionInfo& info) {
                             // Sources may report a fix without a coordinate (no satellites yet).
                             if (!info.isValid() || !info.coordinate().isValid()) return;
                             // Signals that arrive before setHandlers find an empty function and
                             // are dropped.
                             if (handlers_.positionUpdated) {
                                 handlers_.positionUpdated(positionFrom(info));
                             }
                         });
        QObject::connect(source_.get(), &QGeoPositionInfoSource::errorOccurred, source_.get(),
                         [this](QGeoPositionInfoSource::Error error) {
                             if (handlers_.failed) handlers_.failed(errorFrom(error));
                         });
    }

    std::string name() const override { return source_->sourceName().toStdString(); }
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }

    void setDesiredAccuracy(double metres) override {
        // Coarse requests stay off the satellites (and GeoClue answers at city level).
        const bool fine = metres < 0 || metres <= 100.0;
        source_->setPreferredPositioningMethods(
            fine ? QGeoPositionInfoSource::AllPositioningMethods
                 : QGeoPositionInfoSource::NonSatellitePositioningMethods);
    }

    void startUpdates() override { source_->startUpdates(); }
    void stopUpdates() override { source_->stopUpdates(); }

    std::optional<Position> lastKnownPosition() const override {
        const QGeoPositionInfo info = source_->lastKnownPosition();
        if (!info.isValid() || !info.coordinate().isValid()) return std::nullopt;
        return positionFrom(info);
    }

private:
    static SourceError errorFrom(QGeoPositionInfoSource::Error error) {
        // Only AccessError and ClosedError become errors the location manager acts on; every other
        // Qt error becomes unknown, which it ignores.
        switch (error) {
            case QGeoPositionInfoSource::AccessError:
                return SourceError::accessDenied;
            case QGeoPositionInfoSource::ClosedError:
                return SourceError::closed;
            default:
                return SourceError::unknown;
        }
    }

    std::unique_ptr<QGeoPositionInfoSource> source_;
    Handlers handlers_;
};

}  // namespace

std::vector<std::string> availablePositionSources() {
    std::vector<std::string> names;
    for (const QString& name : QGeoPositionInfoSource::availableSources()) {
        names.push_back(name.toStdString());
    }
    return names;
}

std::unique_ptr<PositionSource> makeNmeaReplaySource(const std::filesystem::path& file) {
    std::error_code ec;
    // An empty path or one that is not a regular file gives null before Qt is asked; passing `ec`
    // keeps is_regular_file from throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return nullptr;
    QVariantMap parameters;
    parameters.insert(QStringLiteral("nmea.source"), QString::fromStdString(file.string()));
    std::unique_ptr<QGeoPositionInfoSource> source(
        QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, nullptr));
    if (!source) return nullptr;
    return std::make_unique<QtPositionSource>(std::move(source));
}

std::unique_ptr<PositionSource> makeSystemPositionSource(const std::filesystem::path& nmeaFile) {
    // A set but empty variable counts as unset; when it is set, a missing file gives null rather
    // than falling back to the argument or the system source.
    if (const char* variable = std::getenv(kNmeaFileVariable); variable && *variable) {
        return makeNmeaReplaySource(variable);
    }
    if (!nmeaFile.empty()) return makeNmeaReplaySource(nmeaFile);
    // GeoClue grants access per desktop file; ours is lumora.desktop.
    QVariantMap parameters;
    parameters.insert(QStringLiteral("desktopId"), QStringLiteral("lumora"));
    std::unique_ptr<QGeoPositionInfoSource> source(
        QGeoPositionInfoSource::createDefaultSource(parameters, nullptr));
    if (!source) return nullptr;
    return std::make_unique<QtPositionSource>(std::move(source));
}

}  // namespace kit::location
