/*
 * Paints a bar-and-line chart of per-day figures. Bars show deliveries scaled to the period's
 * largest count, and a line shows the agency fee scaled to the largest fee. The plot sits inside a
 * frame inset from the widget edge, which leaves room for the two maxima on the left and right and
 * for the first and last day below. setFigures stores the list and asks for a repaint. paintEvent
 * draws everything from figures_ each time.
 */
#include "history/daily_chart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace history;

DailyChart::DailyChart(QWidget *parent) : QWidget(parent) {
    setMinimumHeight(110);
    setAccessibleName(QStringLiteral("일별 배달 건수와 대행료"));
}

void DailyChart::setFigures(QList<DayFigures> figures) {
    figures_ = std::move(figures);
    update();
}

void DailyChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    // The margins hold the labels: 44 px on the left for the count maximum, 60 px on the right for
    // the fee maximum, and 20 px at the bottom for the dates.
    const QRectF area = QRectF(rect()).adjusted(44, 10, -60, -20);
    p.setPen(palette().mid().color());
    p.drawRect(area);
    // With no figures, or a widget too small to leave a plot area, only the frame is drawn.
    if (figures_.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return;
    // Both maxima start at 1, so days that are all zero give zero-height bars instead of a
    // division by zero.
    int maxCount = 1;
    qint64 maxFee = 1;
    for (const DayFigures &d : figures_) {
        maxCount = std::max(maxCount, d.deliveries);
        maxFee = std::max(maxFee, d.agencyFee);
    }
    // Each day gets an equal slot, and its bar fills the middle 70%. For example, an area 500 px
    // wide with 10 days gives 50 px slots and 35 px bars starting 7.5 px into each slot.
    const double slot = area.width() / figures_.size();
    const QColor barColour(70, 130, 180), lineColour(220, 90, 40);
    QPainterPath line;
    for (int i = 0; i < figures_.size(); ++i) {
        const DayFigures &d = figures_.at(i);
        // Bar height is proportional to the count. For example, 6 deliveries with a maximum of 12
        // in a 100 px tall area give a 50 px bar.
        const double h = area.height() * d.deliveries / maxCount;
        p.fillRect(QRectF(area.left() + i * slot + slot * 0.15, area.bottom() - h, slot * 0.7, h), barColour);
        // Each fee point sits at the centre of its slot, at a height proportional to the fee. A
        // fee of 30000 with a maximum of 60000 lands at half height.
        const QPointF point(area.left() + (i + 0.5) * slot,
                            area.bottom() - area.height() * static_cast<double>(d.agencyFee) / maxFee);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    // Antialiasing is switched on only after the bars are filled, so it affects the fee line and
    // the labels but not the bars.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(lineColour, 2));
    p.drawPath(line);
    p.setPen(palette().text().color());
    const QFontMetrics fm(font());
    // The scale labels show the maxima the bars and the line were scaled to.
    p.drawText(QRectF(0, area.top(), 40, fm.height()), Qt::AlignRight, QString::number(maxCount));
    p.drawText(QRectF(area.right() + 4, area.top(), 56, fm.height()), Qt::AlignLeft, QString::number(maxFee));
    // Only the first and last days are labelled, in "MM-dd" form, under the left and right ends of
    // the plot.
    p.drawText(QRectF(area.left(), area.bottom() + 2, 100, fm.height()), Qt::AlignLeft,
               figures_.first().day.toString(QStringLiteral("MM-dd")));
    p.drawText(QRectF(area.right() - 100, area.bottom() + 2, 100, fm.height()), Qt::AlignRight,
               figures_.last().day.toString(QStringLiteral("MM-dd")));
}
