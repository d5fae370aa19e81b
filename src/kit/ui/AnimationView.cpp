/*
 * Loads a Lottie JSON animation through rlottie into a Player held behind a pointer, keeps a
 * current frame, and paints that frame scaled to fit and centred. play() records the scheduler's
 * start time, and step() derives the frame from the elapsed time and then schedules itself for the
 * next frame boundary. finish() stops playback and hands the stored completion its result at most
 * once per play. A new load, a new play, stop() and destruction each end an unfinished play with
 * false.
 */
#include "kit/ui/AnimationView.h"

#include <rlottie.h>

#include <QFile>
#include <QPainter>
#include <QPointer>
#include <chrono>
#include <cmath>

#include "kit/ui/Animation.h"

namespace kit::ui {

// The loaded rlottie animation and the scheduler time at which the current play began.
struct AnimationView::Player {
    std::unique_ptr<rlottie::Animation> animation;
    rx::Scheduler::Clock::time_point start;
};

// Translucent, so areas outside the fitted frame show whatever is behind the view.
AnimationView::AnimationView(QWidget* parent) : QWidget(parent), player_(new Player) {
    setAttribute(Qt::WA_TranslucentBackground);
}

AnimationView::~AnimationView() {
    // The pending tick is cancelled first, so nothing reaches step() while the view is torn down;
    // an open completion still hears false.
    nextFrame_.dispose();
    if (completion_) finish(false);
}

bool AnimationView::loadNamed(const QString& name, QString* error) {
    return loadFromFile(QStringLiteral(":/animations/") + name + QStringLiteral(".json"), error);
}

bool AnimationView::loadFromFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    return loadFromData(file.readAll(), path, error);
}

bool AnimationView::loadFromData(const QByteArray& json, const QString& key, QString* error) {
    // An ongoing play ends with false and its tick is cancelled before the animation it reads is
    // replaced.
    stop();
    auto animation =
        rlottie::Animation::loadFromData(json.toStdString(), key.toStdString(), "", !key.isEmpty());
    // Zero-frame data is rejected because the player treats totalFrames() - 1 as the last frame.
    if (!animation || animation->totalFrame() == 0) {
        if (error) *error = QStringLiteral("not a Lottie animation");
        return false;
    }
    player_->animation = std::move(animation);
    frame_ = 0;
    // The size hint comes from the animation's own size, so the layout is told it changed.
    updateGeometry();
    update();
    return true;
}

bool AnimationView::isLoaded() const {
    return player_->animation != nullptr;
}

int AnimationView::totalFrames() const {
    return isLoaded() ? int(player_->animation->totalFrame()) : 0;
}

double AnimationView::frameRate() const {
    return isLoaded() ? player_->animation->frameRate() : 0;
}

double AnimationView::duration() const {
    return isLoaded() ? player_->animation->duration() : 0;
}

void AnimationView::setCurrentFrame(int frame) {
    // With 60 frames, 75 becomes 59 and -3 becomes 0; with nothing loaded the upper bound is
    // max(0, -1) = 0.
    frame_ = std::clamp(frame, 0, std::max(0, totalFrames() - 1));
    update();
}

void AnimationView::play(std::function<void(bool)> completion) {
    stop();
    if (!isLoaded()) {
        if (completion) completion(false);
        return;
    }
    completion_ = std::move(completion);
    frame_ = 0;
    const rx::SchedulerPtr scheduler = animationScheduler();
    // Without a scheduler it shows the last frame and completes with true before play() returns.
    if (!scheduler) {
        setCurrentFrame(totalFrames() - 1);
        finish(true);
        return;
    }
    playing_ = true;
    player_->start = scheduler->now();
    update();
    step();
}

void AnimationView::step() {
    const rx::SchedulerPtr scheduler = animationScheduler();
    if (!scheduler || !playing_) return;
    // Frames follow the clock, so a late tick skips frames instead of slowing down.
    const double elapsed = std::chrono::duration<double>(scheduler->now() - player_->start).count();
    const int last = totalFrames() - 1;
    // At 30 fps, an elapsed time of 0.5 s gives frame 15; the 1e-6 keeps a time sitting exactly on
    // a boundary from flooring one frame short through rounding error.
    const int frame = std::min(last, int(std::floor(elapsed * frameRate() + 1e-6)));
    if (frame != frame_) setCurrentFrame(frame);
    // A one-frame animation has last = 0, so the first step finishes at once.
    if (frame >= last) {
        finish(true);
        return;
    }
    // The delay runs to the start of the next frame: at 30 fps, frame 15 at 0.5 s waits 16/30 -
    // 0.5 ≈ 0.033 s.
    const auto next = std::chrono::duration_cast<rx::Scheduler::Duration>(
        std::chrono::duration<double>((frame + 1) / frameRate() - elapsed));
    // The tick holds a QPointer, so it does nothing if the view is deleted first.
    QPointer<AnimationView> self(this);
    nextFrame_ = scheduler->scheduleAfter(next, [self] {
        if (self) self->step();
    });
}

void AnimationView::stop() {
    nextFrame_.dispose();
    // The completion runs only when a play or a completion is open; an idle view calls nothing.
    if (playing_ || completion_) finish(false);
}

void AnimationView::finish(bool finished) {
    playing_ = false;
    nextFrame_.dispose();
    // The completion is taken out and cleared before it runs, so a completion that calls play() or
    // stop() cannot reach the old one again.
    if (auto completion = std::move(completion_)) {
        completion_ = nullptr;
        completion(finished);
    }
}

QImage AnimationView::renderFrame(int frame, QSize size) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!isLoaded() || size.isEmpty()) return image;
    // rlottie draws straight into the image's buffer, using its row stride, in premultiplied
    // ARGB32.
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(size.width()),
                             size_t(size.height()), size_t(image.bytesPerLine()));
    player_->animation->renderSync(size_t(std::clamp(frame, 0, totalFrames() - 1)), surface);
    return image;
}

QSize AnimationView::sizeHint() const {
    // Before anything is loaded, a 100×100 placeholder.
    if (!isLoaded()) return {100, 100};
    size_t width = 0;
    size_t height = 0;
    player_->animation->size(width, height);
    return {int(width), int(height)};
}

void AnimationView::paintEvent(QPaintEvent*) {
    if (!isLoaded()) return;
    // Fit the animation's aspect into the view, centred.
    const QSize natural = sizeHint();
    // For example, a 200×100 animation in a 300×300 view is fitted to 300×150 and drawn at y = 75.
    const QSize fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    // Rendered at device pixels, then tagged with the ratio so it draws at its logical size and
    // stays sharp on high-DPI screens.
    QImage image = renderFrame(frame_, fitted * ratio);
    image.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                      image);
}

}  // namespace kit::ui
