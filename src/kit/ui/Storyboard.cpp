/*
 * Parses a JSON storyboard into scenes and segues and rejects the whole description at the first
 * inconsistency. Scenes are then turned into controllers, and segue descriptions into segue
 * objects, on demand. Controllers come from factories the application registers by class name,
 * except the built-in navigation class, which wraps a separately instantiated root scene. Every
 * instantiated controller is tagged with this storyboard and its scene tag; performSegue and
 * performEmbedSegues later use that tag to find the source's segues. perform instantiates a fresh
 * destination, lets the source prepare the segue, then runs it.
 */
#include "kit/ui/Storyboard.h"

#include <QDebug>
#include <QFile>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "di/Container.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/detail/FillParent.h"
#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui {
namespace {

using json = nlohmann::json;

const QString kNavigationControllerClass = QStringLiteral("NavigationController");

// A missing key and a non-string value both give an empty string, so the emptiness checks in
// fromJson cover both cases.
QString text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

class PushSegue : public StoryboardSegue {
public:
    using StoryboardSegue::StoryboardSegue;
    void perform() override {
        auto source = sourcePtr();
        auto destination = destinationPtr();
        // Both ends are checked before acting. Without a navigation controller, the destination is
        // presented modally instead of pushed.
        if (!source || !destination) return;
        if (NavigationController* nav = source->navigationController())
            nav->pushViewController(destination, true);
        else
            source->present(destination, true);
    }
};

class ModalSegue : public StoryboardSegue {
public:
    using StoryboardSegue::StoryboardSegue;
    void perform() override {
        auto source = sourcePtr();
        auto destination = destinationPtr();
        if (source && destination) source->present(destination, true);
    }
};

class EmbedSegue : public StoryboardSegue {
public:
    EmbedSegue(QString identifier, ViewControllerPtr source, ViewControllerPtr destination,
               QString container)
        : StoryboardSegue(std::move(identifier), std::move(source), std::move(destination)),
          container_(std::move(container)) {}

    void perform() override {
        auto source = sourcePtr();
        auto destination = destinationPtr();
        if (!source || !destination) return;
        QWidget* host = source->view();
        // An empty name, or a name that no child carries, leaves the whole source view as the
        // host.
        if (!container_.isEmpty()) {
            if (auto* named = host->findChild<QWidget*>(container_)) host = named;
        }
        // The child is added before its view is reparented and is told didMove afterwards, so the
        // controller hierarchy is already in place when the view joins the widget tree.
        source->addChild(destination);
        QWidget* view = destination->view();
        view->setParent(host);
        detail::keepFillingParent(view);
        view->show();
        destination->didMove(source.get());
        // A child embedded into a screen already on show appears with it.
        if (source->isAppeared() && !destination->isAppeared()) {
            destination->beginAppearanceTransition(true, false);
            destination->endAppearanceTransition();
        }
    }

private:
    QString container_;
};

// Unknown names give nullopt, which makes fromJson reject the segue.
std::optional<SegueKind> kindNamed(const QString& name) {
    if (name == QLatin1String("push")) return SegueKind::push;
    if (name == QLatin1String("modal")) return SegueKind::modal;
    if (name == QLatin1String("edgeSheet")) return SegueKind::edgeSheet;
    if (name == QLatin1String("swap")) return SegueKind::swap;
    if (name == QLatin1String("embed")) return SegueKind::embed;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<Storyboard> Storyboard::fromFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(path);
        return nullptr;
    }
    return fromJson(file.readAll(), error);
}

std::shared_ptr<Storyboard> Storyboard::fromJson(const QByteArray& data, QString* error) {
    auto fail = [error](const QString& why) -> std::shared_ptr<Storyboard> {
        if (error) *error = why;
        return nullptr;
    };
    // Parsing runs without exceptions: malformed input yields a discarded value rather than
    // throwing.
    json root = json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail(QStringLiteral("not a JSON object"));

    std::shared_ptr<Storyboard> board(new Storyboard);
    board->initial_ = text(root, "initialScene");
    // A missing "scenes" key reads as an empty array.
    for (const json& s : root.value("scenes", json::array())) {
        Scene scene{text(s, "tag"), text(s, "class"), text(s, "root")};
        if (scene.tag.isEmpty() || scene.className.isEmpty())
            return fail(QStringLiteral("a scene needs a tag and a class"));
        // Duplicates are found by looking the tag up among the scenes already added.
        if (board->scene(scene.tag)) return fail(QStringLiteral("scene %1 twice").arg(scene.tag));
        board->scenes_.push_back(scene);
    }
    // Segues are read after all scenes, so a segue may name a scene declared anywhere in the file.
    for (const json& s : root.value("segues", json::array())) {
        Segue segue;
        segue.source = text(s, "source");
        segue.identifier = text(s, "identifier");
        segue.destination = text(s, "destination");
        segue.className = text(s, "class");
        segue.container = text(s, "container");
        const QString kindName = text(s, "kind");
        const auto kind = kindNamed(kindName);
        if (!kind)
            return fail(
                QStringLiteral("segue %1: unknown kind '%2'").arg(segue.identifier, kindName));
        segue.kind = *kind;
        const QString edge = text(s, "edge");
        // Any other edge text leaves the edge unset, and only an edgeSheet segue rejects that.
        if (edge == QLatin1String("top")) segue.edge = SheetEdge::top;
        if (edge == QLatin1String("bottom")) segue.edge = SheetEdge::bottom;
        if (edge == QLatin1String("right")) segue.edge = SheetEdge::right;
        if (segue.kind == SegueKind::edgeSheet && !segue.edge)
            return fail(QStringLiteral("segue %1: an edge sheet needs edge top, bottom or right")
                            .arg(segue.identifier));
        if ((segue.kind == SegueKind::edgeSheet || segue.kind == SegueKind::swap) &&
            segue.className.isEmpty())
            return fail(QStringLiteral("segue %1 needs a segue class").arg(segue.identifier));
        // Only overFullScreen is recognised; any other or absent value keeps the fullScreen
        // default.
        if (text(s, "presentation") == QLatin1String("overFullScreen"))
            segue.presentation = ModalPresentationStyle::overFullScreen;
        // Taken only from an array of exactly two entries, width then height; otherwise it stays
        // unset and perform leaves the destination's size alone.
        if (auto size = s.find("preferredContentSize");
            size != s.end() && size->is_array() && size->size() == 2)
            segue.preferredContentSize = QSize((*size)[0].get<int>(), (*size)[1].get<int>());
        if (segue.identifier.isEmpty())
            return fail(QStringLiteral("a segue from %1 has no identifier").arg(segue.source));
        if (!board->scene(segue.source) || !board->scene(segue.destination))
            return fail(QStringLiteral("segue %1 joins unknown scenes").arg(segue.identifier));
        // Identifiers must be unique per source scene; the same identifier from two different
        // sources is allowed.
        if (board->segue(segue.source, segue.identifier))
            return fail(
                QStringLiteral("segue %1 twice from %2").arg(segue.identifier, segue.source));
        board->segues_.push_back(segue);
    }
    // Checked after all scenes are read, so a navigation scene's root may be declared after it. An
    // absent root text never matches, since every scene tag is non-empty.
    for (const Scene& scene : board->scenes_) {
        if (scene.className == kNavigationControllerClass && !board->scene(scene.rootTag))
            return fail(QStringLiteral("navigation scene %1 has no root scene").arg(scene.tag));
    }
    // The initial scene is optional. When it is empty, instantiateInitialViewController finds no
    // scene and returns null with a warning.
    if (!board->initial_.isEmpty() && !board->scene(board->initial_))
        return fail(QStringLiteral("unknown initial scene %1").arg(board->initial_));
    return board;
}

void Storyboard::registerControllerClass(const QString& className, ControllerFactory factory) {
    // Registering a name again replaces the earlier factory.
    controllerClasses_[className] = std::move(factory);
}

void Storyboard::registerSegueClass(const QString& className, SegueFactory factory) {
    segueClasses_[className] = std::move(factory);
}

// Linear search returning the first match; fromJson guarantees that tags are unique.
const Storyboard::Scene* Storyboard::scene(const QString& tag) const {
    for (const Scene& s : scenes_) {
        if (s.tag == tag) return &s;
    }
    return nullptr;
}

const Storyboard::Segue* Storyboard::segue(const QString& sourceTag,
                                           const QString& identifier) const {
    for (const Segue& s : segues_) {
        if (s.source == sourceTag && s.identifier == identifier) return &s;
    }
    return nullptr;
}

ViewControllerPtr Storyboard::instantiateInitialViewController() {
    return instantiateViewController(initial_);
}

ViewControllerPtr Storyboard::instantiateViewController(const QString& tag) {
    const Scene* found = scene(tag);
    if (!found) {
        qWarning() << "kit::ui: no scene tagged" << tag;
        return nullptr;
    }
    ViewControllerPtr controller;
    if (found->className == kNavigationControllerClass) {
        // The root is instantiated first, and a failure there fails the navigation scene too.
        ViewControllerPtr root = instantiateViewController(found->rootTag);
        if (!root) return nullptr;
        controller = std::make_shared<NavigationController>(root);
    } else {
        auto factory = controllerClasses_.find(found->className);
        if (factory == controllerClasses_.end() || !factory->second) {
            qWarning() << "kit::ui: controller class not registered:" << found->className;
            return nullptr;
        }
        controller = factory->second();
        if (!controller) return nullptr;
    }
    auto& d = detail::ViewControllerPrivate::of(*controller);
    // shared_from_this works here because every board is created by fromJson inside a shared_ptr.
    d.storyboard = shared_from_this();
    d.storyboardTag = tag;
    if (container_) {
        ViewController& object = *controller;
        // The container receives the dynamic type, the tag as a std::string and, through
        // dynamic_cast<void*>, the address of the most-derived object.
        container_->completeScreen(typeid(object), tag.toStdString(), dynamic_cast<void*>(&object));
    }
    return controller;
}

bool Storyboard::performSegue(ViewController& source, const QString& identifier, QObject* sender) {
    // Segues are looked up by the source's recorded scene tag and the identifier together.
    const Segue* found = segue(source.storyboardTag(), identifier);
    if (!found) {
        qWarning() << "kit::ui: no segue" << identifier << "from scene" << source.storyboardTag();
        return false;
    }
    perform(source, *found, sender);
    return true;
}

void Storyboard::performEmbedSegues(ViewController& source) {
    // Runs each embed segue from the source's scene, in the order the description lists them.
    for (const Segue& s : segues_) {
        if (s.kind == SegueKind::embed && s.source == source.storyboardTag())
            perform(source, s, nullptr);
    }
}

void Storyboard::perform(ViewController& source, const Segue& description, QObject* sender) {
    // Each segue gets a freshly instantiated destination; if that fails, perform returns without
    // doing anything.
    ViewControllerPtr destination = instantiateViewController(description.destination);
    if (!destination) return;
    if (description.preferredContentSize)
        destination->setPreferredContentSize(*description.preferredContentSize);
    // The style is always set, so a destination gets fullScreen unless the segue says
    // overFullScreen. Both size and style are in place before prepare runs.
    destination->setModalPresentationStyle(description.presentation);
    ViewControllerPtr sourcePtr = source.shared_from_this();
    std::shared_ptr<StoryboardSegue> segue;
    switch (description.kind) {
        case SegueKind::push:
            segue = std::make_shared<PushSegue>(description.identifier, sourcePtr, destination);
            break;
        case SegueKind::modal:
            segue = std::make_shared<ModalSegue>(description.identifier, sourcePtr, destination);
            break;
        case SegueKind::embed:
            segue = std::make_shared<EmbedSegue>(description.identifier, sourcePtr, destination,
                                                 description.container);
            break;
        case SegueKind::edgeSheet:
        case SegueKind::swap: {
            // Custom kinds resolve their segue class through the registry. A missing or empty
            // factory only produces a warning.
            auto factory = segueClasses_.find(description.className);
            if (factory == segueClasses_.end() || !factory->second) {
                qWarning() << "kit::ui: segue class not registered:" << description.className;
                return;
            }
            segue = factory->second(description.identifier, sourcePtr, destination);
            break;
        }
    }
    // A registered factory may still return null.
    if (!segue) return;
    // The source prepares the segue before it runs, so it can configure the destination first.
    source.prepare(*segue, sender);
    segue->perform();
}

}  // namespace kit::ui
