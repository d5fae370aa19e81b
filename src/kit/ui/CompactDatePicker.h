// A compact date-and-time picker: a date field with a calendar pop-up beside an hour:minute
// field. Seconds are always zero. Main thread only.
#pragma once

#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QTimeEdit;

namespace kit::ui {

class CompactDatePicker : public QWidget {
    Q_OBJECT
public:
    explicit CompactDatePicker(QWidget* parent = nullptr);

    QDateTime dateTime() const;
    // Drops the seconds. Does not emit dateTimeChanged.
    void setDateTime(const QDateTime& dateTime);
    void setMaximumDateTime(const QDateTime& dateTime);

    QDateEdit* dateField() const { return date_; }
    QTimeEdit* timeField() const { return time_; }

signals:
    // Once per change the user made, with seconds zero.
    void dateTimeChanged(const QDateTime& dateTime);

private:
    void userEdited();

    QDateEdit* date_;
    QTimeEdit* time_;
    QDateTime last_;
    bool applying_ = false;
};

}  // namespace kit::ui
