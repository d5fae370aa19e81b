// The photo preview's screen over the feature's store: a progress indicator until the photo has
// loaded, then the photo with the place summary (its map and address) over its bottom-trailing
// corner (none for a photo without location), and below it the button that takes the photo's
// location. The column is centred; the photo takes the room the window leaves. Clicks beside the
// photo and the button are left to the views behind this one. Main thread only.
#pragma once

#include <QWidget>
#include <memory>

#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewFeature.h"
#include "rx/DisposeBag.h"
#include "store/Store.h"

class LocationViewHosting;
class PreviewImage;

namespace kit::ui {
class ActivityIndicator;
class Button;
}  // namespace kit::ui

class PhotoPreviewScreen : public QWidget {
public:
    using Store = store::Store<PhotoPreviewFeature::State, PhotoPreviewFeature::Action>;

    static constexpr int kMargin = 16;
    static constexpr int kSpacing = 8;
    static constexpr int kLocationPadding = 4;
    static constexpr int kProgressScale = 3;

    explicit PhotoPreviewScreen(std::shared_ptr<Store> store, QWidget* parent = nullptr);
    ~PhotoPreviewScreen() override;

    // Sends onAppear.
    void appear();

    const std::shared_ptr<Store>& store() const { return store_; }
    kit::ui::ActivityIndicator* progressIndicator() const { return progress_; }
    PreviewImage* photoView() const { return photo_; }
    LocationViewHosting* locationView() const { return location_; }
    kit::ui::Button* useButton() const { return useButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The summary grows once its address and map arrive, which it shows a moment after it is
    // given them: its layout asking to be redone is when to place it again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();
    void showPhoto(const AssetImagePtr& photo);
    void layOut();
    void useLocation();

    std::shared_ptr<Store> store_;
    kit::ui::ActivityIndicator* progress_ = nullptr;
    PreviewImage* photo_ = nullptr;
    LocationViewHosting* location_ = nullptr;
    kit::ui::Button* useButton_ = nullptr;
    rx::DisposeBag bag_;
};
