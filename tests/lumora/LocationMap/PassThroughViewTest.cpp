// The layer of controls over the map, clicked as the window system clicks: through its empty
// area to the widget beneath, and onto its buttons, also after they move, hide and show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include "lumora/Scenes/Location/Map/PassThroughView.h"

namespace {

// Stands for the map: counts the presses that reach it.
class Beneath : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

class PassThroughViewTest : public ::testing::Test {
protected:
    PassThroughViewTest() {
        window.resize(300, 200);
        beneath = new Beneath(&window);
        beneath->setGeometry(0, 0, 300, 200);
        layer = new PassThroughView(&window);
        layer->setGeometry(0, 0, 300, 200);
        button = new QPushButton(QStringLiteral("Go"), layer);
        button->setGeometry(200, 20, 60, 40);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
        window.show();
    }

    void click(QPoint at) {
        QWindow* handle = window.windowHandle();
        ASSERT_NE(handle, nullptr);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        }
    }

    QWidget window;
    Beneath* beneath;
    PassThroughView* layer;
    QPushButton* button;
    int clicks = 0;
};

TEST_F(PassThroughViewTest, EmptyAreaPassesClicksBeneathAndButtonsTakeTheirs) {
    click({50, 150});
    EXPECT_EQ(beneath->presses, 1);
    EXPECT_EQ(clicks, 0);

    click({230, 40});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(beneath->presses, 1);

    // The layer follows its children: a moved button takes clicks where it now is.
    button->move(20, 120);
    click({230, 40});
    EXPECT_EQ(beneath->presses, 2);
    click({50, 140});
    EXPECT_EQ(clicks, 2);

    // A hidden button leaves nothing to click, and nothing is in the way of the map either.
    button->hide();
    click({50, 140});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(beneath->presses, 3);
    button->show();
    click({50, 140});
    EXPECT_EQ(clicks, 3);
}

TEST_F(PassThroughViewTest, AChildTransparentForTheMouseLetsClicksThrough) {
    auto* hint = new QWidget(layer);
    hint->setGeometry(10, 10, 150, 30);
    hint->show();
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer->updateHitRegion();
    click({50, 20});
    EXPECT_EQ(beneath->presses, 1);
    click({230, 40});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
