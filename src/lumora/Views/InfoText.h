// A short centred message in the accent colour on a translucent rounded plate, as the map
// shows hints over its content. InfoTextHosting is the widget screens place; it forwards its
// text to the model the painted view follows. Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "rx/BehaviorRelay.h"
#include "rx/DisposeBag.h"

class InfoTextModel {
public:
    rx::BehaviorRelay<QString> text{QString()};
};

class InfoText : public QWidget {
public:
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kVerticalPadding = 2;

    explicit InfoText(std::shared_ptr<InfoTextModel> model, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // The plate around the wrapped text, centred in the view.
    QRect plateRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textBounds(int width) const;

    std::shared_ptr<InfoTextModel> model_;
    QString text_;
    rx::DisposeBag bag_;
};

class InfoTextHosting : public QWidget {
public:
    explicit InfoTextHosting(QWidget* parent = nullptr);

    // None shows no text.
    void setText(std::optional<QString> text);
    const std::optional<QString>& text() const { return text_; }

    InfoText* hostedView() const { return hosted_; }
    const std::shared_ptr<InfoTextModel>& model() const { return model_; }

private:
    std::optional<QString> text_;
    std::shared_ptr<InfoTextModel> model_;
    InfoText* hosted_;
};
