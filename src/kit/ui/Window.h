// A top-level window holding a root view controller. Modal presentations stack above the root
// inside the window as full-window layers. Main thread only.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/ui/PresentationController.h"
#include "kit/ui/ViewController.h"

namespace kit::ui {

class Window : public QWidget {
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    ViewController* rootViewController() const { return root_.get(); }
    void setRootViewController(ViewControllerPtr root);
    // Shows the window and lets the root controller appear.
    void makeKeyAndVisible();

    TraitCollection traitCollection() const { return TraitCollection::forSize(size()); }

    // A new full-window layer above everything shown so far; the kit puts presented views in it.
    QWidget* addPresentationLayer();

    // The window's size and place on screen as text a setting can keep, and back. Restoring
    // text that is not such a state, or that no screen can show any more, changes nothing.
    std::string frameState() const;
    bool restoreFrameState(const std::string& state);
    // Called when the user closes the window, before it hides: the moment to keep its state.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    // Local files and folders dropped on the window, in the order the file manager gave them.
    // Without a handler the window takes no drops.
    void setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> onDropped);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ViewControllerPtr root_;
    std::function<void()> onClose_;
    std::function<void(std::vector<std::filesystem::path>)> onFilesDropped_;
};

}  // namespace kit::ui
