/*
 * Hosts a root controller's view as a child that keeps filling the window. Root swaps and first
 * showing are bracketed with appearance calls, and presentation layers stack above the root.
 * Geometry is saved as base64 text and restored from it. Close events and drops of local files go
 * to optional callbacks.
 */
#include "kit/ui/Window.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "kit/ui/Colors.h"
#include "kit/ui/detail/FillParent.h"
#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui {

Window::Window(QWidget* parent) : QWidget(parent) {
    resize(390, 844);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, namedColor("systemBackground"));
    setPalette(p);
}

std::string Window::frameState() const {
    return saveGeometry().toBase64().toStdString();
}

bool Window::restoreFrameState(const std::string& state) {
    // Malformed base64 aborts decoding and yields empty bytes, which are rejected before
    // restoreGeometry. Well-formed bytes that are not a saved geometry make restoreGeometry return
    // false.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(state),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    return !bytes.isEmpty() && restoreGeometry(bytes);
}

namespace {

std::vector<std::filesystem::path> localFiles(const QMimeData* data) {
    std::vector<std::filesystem::path> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // Non-file URLs such as web links are skipped. encodeName converts the path to the local
        // file-name encoding.
        if (url.isLocalFile())
            files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

}  // namespace

void Window::setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> onDropped) {
    onFilesDropped_ = std::move(onDropped);
    // Whether drops are accepted follows the handler: setting an empty handler turns drops off.
    setAcceptDrops(static_cast<bool>(onFilesDropped_));
}

void Window::dragEnterEvent(QDragEnterEvent* event) {
    // The enter event is accepted only when at least one dropped URL is a local file.
    if (onFilesDropped_ && !localFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Window::dropEvent(QDropEvent* event) {
    auto files = localFiles(event->mimeData());
    // The handler and the file list are checked again here because the handler can change between
    // enter and drop.
    if (!onFilesDropped_ || files.empty()) return event->ignore();
    event->acceptProposedAction();
    onFilesDropped_(std::move(files));
}

void Window::closeEvent(QCloseEvent* event) {
    if (onClose_) onClose_();
    QWidget::closeEvent(event);
}

Window::~Window() {
    // Controllers delete their views; release them while the widgets still exist.
    if (root_) detail::ViewControllerPrivate::of(*root_).window = nullptr;
    root_.reset();
}

void Window::setRootViewController(ViewControllerPtr root) {
    // Setting the same root again does nothing, so no appearance calls repeat.
    if (root_ == root) return;
    if (root_) {
        // A shown old root gets a non-animated disappear begin/end around the removal of its view.
        // The view is unparented, not deleted.
        const bool shown = root_->isAppeared();
        if (shown) root_->beginAppearanceTransition(false, false);
        if (root_->isViewLoaded()) {
            root_->view()->hide();
            root_->view()->setParent(nullptr);
        }
        if (shown) root_->endAppearanceTransition();
        // The window link is cleared so the old root no longer reports this window.
        detail::ViewControllerPrivate::of(*root_).window = nullptr;
    }
    root_ = std::move(root);
    if (!root_) return;
    detail::ViewControllerPrivate::of(*root_).window = this;
    QWidget* view = root_->view();
    view->setParent(this);
    detail::keepFillingParent(view);
    // Lowering the view keeps presentation layers added earlier above the new root.
    view->lower();
    view->show();
    // The new root appears only if the window is already visible. Otherwise makeKeyAndVisible does
    // it later.
    if (isVisible()) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    show();
    // The isAppeared check stops a second show from repeating the appearance calls.
    if (root_ && !root_->isAppeared()) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

QWidget* Window::addPresentationLayer() {
    // The layer is parented to the window and deleted with it. raise() puts it above the root and
    // earlier layers.
    auto* layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("presentationLayer"));
    detail::keepFillingParent(layer);
    layer->raise();
    layer->show();
    return layer;
}

}  // namespace kit::ui
