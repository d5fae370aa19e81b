// Hosts the map search view in a storyboard screen: the view fills this one, both are clear so
// the map shows through, this one asks for the view's own size, and a click on the view's empty
// area (beside the search panel) closes the top-most presented screen. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class MapSearch;

class MapSearchHosting : public QWidget {
public:
    explicit MapSearchHosting(QWidget* parent = nullptr);

    // Takes ownership; replaces (and deletes) the earlier view.
    void setRootView(MapSearch* view);
    MapSearch* rootView() const { return rootView_; }

    // Dismisses, animated, the top-most screen presented in this view's window; nothing when
    // that window presents nothing.
    void dismissTopPresentedScreen();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MapSearch> rootView_;
};
