// A place in brief: its address lines beside a small map of it, on a translucent rounded plate
// (the photo preview shows one over its photo). Until an address arrives a shimmering "..."
// waits for it, unless the lookup found none: then a line says so. LocationViewHosting is the
// widget screens place; it forwards its properties to the observable object the painted view
// follows. Main thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

#include "lumora/Models/Address.h"
#include "lumora/Scenes/Location/Photos/Preview/MapSnapshot.h"
#include "rx/BehaviorRelay.h"
#include "rx/DisposeBag.h"

class QLabel;
class QVBoxLayout;

namespace kit::ui {
class ActivityIndicator;
}

class LocationViewObservableObject {
public:
    rx::BehaviorRelay<std::optional<QImage>> mapSnapshot{std::nullopt};
    rx::BehaviorRelay<std::optional<Address>> address{std::nullopt};
    // The lookup finished without an address; counts only while `address` is absent.
    rx::BehaviorRelay<bool> isAddressNotFound{false};
};

class LocationView : public QWidget {
public:
    static constexpr int kSpacing = 4;
    static constexpr int kPadding = 4;
    static constexpr int kSnapshotSide = 50;
    static constexpr double kSnapshotCornerRadius = 4;
    static constexpr double kCornerRadius = 8;
    static constexpr double kFontSize = 12;

    explicit LocationView(std::shared_ptr<LocationViewObservableObject> model,
                          QWidget* parent = nullptr);

    // The "..." shown until an address arrives.
    QLabel* placeholder() const { return placeholder_; }
    // The line shown when the lookup found no address.
    QLabel* noAddressLine() const { return noAddress_; }
    // The address lines shown, top to bottom.
    std::vector<QLabel*> lines() const;
    kit::ui::ActivityIndicator* progress() const { return progress_; }
    MapSnapshot* snapshotView() const { return snapshot_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showAddress(const std::optional<Address>& address, bool notFound);
    void showSnapshot(const std::optional<QImage>& snapshot);

    std::shared_ptr<LocationViewObservableObject> model_;
    QLabel* placeholder_;
    QLabel* noAddress_;
    QWidget* linesView_;
    QVBoxLayout* linesLayout_;
    kit::ui::ActivityIndicator* progress_;
    MapSnapshot* snapshot_;
    rx::DisposeBag bag_;
};

class LocationViewHosting : public QWidget {
public:
    explicit LocationViewHosting(QWidget* parent = nullptr);

    void setMapSnapshot(std::optional<QImage> snapshot);
    const std::optional<QImage>& mapSnapshot() const { return mapSnapshot_; }
    void setAddress(std::optional<Address> address);
    const std::optional<Address>& address() const { return address_; }
    void setAddressNotFound(bool notFound);
    bool isAddressNotFound() const { return addressNotFound_; }

    LocationView* hostedView() const { return hosted_; }
    const std::shared_ptr<LocationViewObservableObject>& model() const { return model_; }

private:
    std::optional<QImage> mapSnapshot_;
    std::optional<Address> address_;
    bool addressNotFound_ = false;
    std::shared_ptr<LocationViewObservableObject> model_;
    LocationView* hosted_;
};
