#pragma once
// The picture of the searched period above the completed list: deliveries per day as
// bars (left scale) and the agency fee per day as a line (right scale). It paints
// itself from the figures it is given; a new search gives new figures.

#include "history/history_rules.h"

#include <QWidget>

class DailyChart : public QWidget {
    Q_OBJECT
public:
    explicit DailyChart(QWidget *parent = nullptr);

    void setFigures(QList<history::DayFigures> figures);
    const QList<history::DayFigures> &figures() const { return figures_; }

    QSize sizeHint() const override { return {600, 150}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<history::DayFigures> figures_;
};
