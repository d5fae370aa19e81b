// The filter bar as a plain widget for screens: its five properties forward to the bar's model,
// and the bar fills this widget. The screen decides the height. Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumora/Models/AssetFilter.h"

class FiltersView;
class FiltersViewObservableObject;

class FiltersViewHosting : public QWidget {
public:
    // The full bar's height and the height below which it turns compact.
    static constexpr double kFullHeight = 64;
    static constexpr double kCompactAppearanceHeight = kFullHeight * 0.65;

    explicit FiltersViewHosting(QWidget* parent = nullptr);
    ~FiltersViewHosting() override;

    std::optional<std::string> selectedAlbum() const;
    void setSelectedAlbum(std::optional<std::string> album);
    std::optional<AssetFilter> selectedFilter() const;
    void setSelectedFilter(std::optional<AssetFilter> filter);
    std::function<void()> onSelectedAlbumTap() const;
    void setOnSelectedAlbumTap(std::function<void()> action);
    std::function<void(AssetFilter)> setFilter() const;
    void setSetFilter(std::function<void(AssetFilter)> action);
    std::function<void()> onCompactTap() const;
    void setOnCompactTap(std::function<void()> action);

    FiltersView* hostedView() const { return view_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<FiltersViewObservableObject> model_;
    FiltersView* view_;
};
