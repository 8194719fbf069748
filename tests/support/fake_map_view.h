#pragma once
// A map view for tests: no browser; it records the pages loaded and the statements run,
// and answers the title read with the text a test puts in `title`.

#include "addresses/map_view.h"

#include <QStringList>
#include <QUrl>

class FakeMapView : public MapView {
public:
    QList<QUrl> loads;
    QStringList statements; // every statement, in order (the title reads included)
    QString title;          // what the page's title reads after a statement

    QWidget *widget() override { return nullptr; }
    void load(const QUrl &url) override { loads << url; }
    void run(const QString &statement) override { statements << statement; }
    QCoro::Task<QString> runAndReadTitle(QString statement) override {
        statements << statement;
        co_return title;
    }
};
