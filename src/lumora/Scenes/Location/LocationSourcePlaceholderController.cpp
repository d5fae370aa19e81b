/*
 * Builds the placeholder view: a centered, wrapping, medium 17-point label in the secondary label
 * color, on the system background inside 32-point margins. The note it shows depends on the
 * storyboard tag the controller was loaded with.
 */
#include "lumora/Scenes/Location/LocationSourcePlaceholderController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"

void LocationSourcePlaceholderController::loadView() {
    auto* root = new QWidget;
    kit::ui::setBackgroundColor(root, kit::ui::namedColor("systemBackground"));
    // Only the "LocationPhotos" tag picks the photos note; any other tag, including one that is
    // not the list's, gets the list note.
    const char* key = storyboardTag() == QLatin1String("LocationPhotos")
                          ? "LOCATION_PHOTOS_PLACEHOLDER"
                          : "LOCATION_LIST_PLACEHOLDER";
    label_ = new QLabel(QString::fromStdString(kit::ui::localized(key)), root);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setFont(kit::ui::systemFont(17, kit::ui::FontWeight::medium));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, kit::ui::namedColor("secondaryLabel"));
    label_->setPalette(palette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(label_);
    setView(root);
}
