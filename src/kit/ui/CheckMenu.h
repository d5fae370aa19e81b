// A menu of options where the selected ones carry a check mark, built on QMenu. Choosing an
// entry runs the option's action and reports its id. Main thread only.
#pragma once

#include <QMenu>
#include <QString>
#include <functional>
#include <vector>

namespace kit::ui {

class CheckMenu : public QMenu {
    Q_OBJECT
public:
    struct Option {
        QString id;
        QString title;
        bool selected = false;
        std::function<void()> action;
    };

    explicit CheckMenu(QWidget* parent = nullptr);

    // Replaces every entry.
    void setOptions(std::vector<Option> options);
    // The entry for an option id, or null.
    QAction* actionFor(const QString& id) const;

signals:
    void optionChosen(const QString& id);

private:
    std::vector<Option> options_;
};

}  // namespace kit::ui
