/*
 * Shows a date field and an hour:minute field side by side and holds their combined value in
 * last_, with seconds and milliseconds zeroed. Programmatic changes set applying_, so the change
 * signals the fields raise in response are ignored. Edits by the user are merged into last_ and
 * emitted only when the value actually differs.
 */
#include "kit/ui/CompactDatePicker.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QTimeEdit>

#include "kit/ui/Colors.h"

namespace kit::ui {
namespace {

QDateTime withoutSeconds(const QDateTime& dateTime) {
    QDateTime result = dateTime;
    // QTime(hour, minute) has zero seconds and milliseconds, so 10:15:42.500 becomes 10:15:00.000.
    result.setTime(QTime(dateTime.time().hour(), dateTime.time().minute()));
    return result;
}

void styleField(QWidget* field) {
    field->setFont(systemFont(17));
    field->setStyleSheet(QStringLiteral("QAbstractSpinBox { background: %1; border: none;"
                                        " border-radius: 6px; padding: 4px 8px; }")
                             .arg(namedColor("systemGray5").name()));
}

}  // namespace

CompactDatePicker::CompactDatePicker(QWidget* parent)
    : QWidget(parent), date_(new QDateEdit(this)), time_(new QTimeEdit(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The stretch comes first, so both fields sit at the right edge.
    row->addStretch(1);
    row->addWidget(date_);
    row->addWidget(time_);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    date_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    time_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    styleField(date_);
    styleField(time_);
    // The style sheet's padding is not in the fields' size hints.
    const QFontMetrics metrics(date_->font());
    date_->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("28 Sep 2000")) + 44);
    time_->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00:00")) + 24);
    setDateTime(QDateTime::currentDateTime());
    connect(date_, &QDateEdit::dateChanged, this, [this] { userEdited(); });
    connect(time_, &QTimeEdit::timeChanged, this, [this] { userEdited(); });
}

QDateTime CompactDatePicker::dateTime() const {
    return last_;
}

void CompactDatePicker::setDateTime(const QDateTime& dateTime) {
    applying_ = true;
    last_ = withoutSeconds(dateTime);
    date_->setDate(last_.date());
    time_->setTime(last_.time());
    applying_ = false;
}

void CompactDatePicker::setMaximumDateTime(const QDateTime& dateTime) {
    applying_ = true;
    // Only the date part becomes the limit. Lowering it can clamp the date field, and that field's
    // own signal is ignored here. The explicit userEdited call then reports the clamped value
    // once, if it changed.
    date_->setMaximumDate(dateTime.date());
    applying_ = false;
    userEdited();
}

void CompactDatePicker::userEdited() {
    if (applying_) return;
    // Starts from last_ so its time zone is kept. An edit that lands on the same minute and date
    // emits nothing.
    QDateTime next = last_;
    next.setDate(date_->date());
    next.setTime(QTime(time_->time().hour(), time_->time().minute()));
    if (next == last_) return;
    last_ = next;
    emit dateTimeChanged(last_);
}

}  // namespace kit::ui
