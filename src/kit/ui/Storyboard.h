// A storyboard: scenes (tag → controller class) and segues between them, read from a JSON
// description, with classes resolved through registries the application fills. Instantiating
// a scene runs the dependency container's completion for it. Main thread only.
//
// {"initialScene": "Root",
//  "scenes": [{"tag": "Root", "class": "NavigationController", "root": "Editor"},
//             {"tag": "Editor", "class": "EditorController"}],
//  "segues": [{"source": "Editor", "identifier": "toMap", "kind": "push", "destination": "Map"},
//             {"source": "Editor", "identifier": "toSheet", "kind": "edgeSheet", "edge": "bottom",
//              "class": "PresentFromBottomSegue", "destination": "Sheet",
//              "preferredContentSize": [390, 300]},
//             {"source": "Editor", "identifier": "toPage", "kind": "modal",
//              "presentation": "overFullScreen", "destination": "Page"},
//             {"source": "Editor", "identifier": "embedBody", "kind": "embed",
//              "container": "bodyArea", "destination": "Body"}]}
//
// push falls back to a modal presentation outside a navigation controller; embed segues run
// when the source loads its view, into its child widget named by "container" (else the whole
// view); edgeSheet and swap need "class", a registered segue class.
#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/ViewController.h"

namespace di {
class Container;
}

namespace kit::ui {

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    struct Scene {
        QString tag;
        QString className;
        QString rootTag;  // for the built-in NavigationController class
    };
    struct Segue {
        QString source;
        QString identifier;
        SegueKind kind = SegueKind::push;
        std::optional<SheetEdge> edge;
        QString className;
        QString destination;
        ModalPresentationStyle presentation = ModalPresentationStyle::fullScreen;
        QString container;
        std::optional<QSize> preferredContentSize;
    };

    using ControllerFactory = std::function<ViewControllerPtr()>;
    using SegueFactory = std::function<std::shared_ptr<StoryboardSegue>(
        const QString& identifier, ViewControllerPtr source, ViewControllerPtr destination)>;

    // Null with *error set when the description is malformed or inconsistent.
    static std::shared_ptr<Storyboard> fromJson(const QByteArray& json, QString* error = nullptr);
    static std::shared_ptr<Storyboard> fromFile(const QString& path, QString* error = nullptr);

    // Not owned; must outlive every instantiation. Without one, scenes are not completed.
    void setContainer(di::Container* container) { container_ = container; }

    void registerControllerClass(const QString& className, ControllerFactory factory);
    void registerSegueClass(const QString& className, SegueFactory factory);

    // Null (with a warning) for an unknown tag or an unregistered class.
    ViewControllerPtr instantiateViewController(const QString& tag);
    ViewControllerPtr instantiateInitialViewController();

    const std::vector<Scene>& scenes() const { return scenes_; }
    const std::vector<Segue>& segues() const { return segues_; }
    QString initialScene() const { return initial_; }

    // Used by ViewController.
    bool performSegue(ViewController& source, const QString& identifier, QObject* sender);
    void performEmbedSegues(ViewController& source);

private:
    Storyboard() = default;
    const Scene* scene(const QString& tag) const;
    const Segue* segue(const QString& sourceTag, const QString& identifier) const;
    void perform(ViewController& source, const Segue& segue, QObject* sender);

    std::vector<Scene> scenes_;
    std::vector<Segue> segues_;
    QString initial_;
    std::map<QString, ControllerFactory> controllerClasses_;
    std::map<QString, SegueFactory> segueClasses_;
    di::Container* container_ = nullptr;
};

}  // namespace kit::ui
