#pragma once
// The save dialog answered by a test.

#include "ui_common/save_file_chooser.h"

#include <QString>

// Answers the save dialog with a given path (empty: cancelled) and file type (empty: the
// first of the filter), and keeps what it was asked.
class FakeSaveFileChooser : public SaveFileChooser {
public:
    QString chooseSaveFile(QWidget *, const QString &caption, const QString &startPath, const QString &filter,
                           QString *selectedFilter = nullptr) override {
        ++calls;
        askedCaption = caption;
        askedStart = startPath;
        askedFilter = filter;
        if (selectedFilter)
            *selectedFilter = answerFilter.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : answerFilter;
        return answer;
    }
    QString answer;
    QString answerFilter;
    int calls = 0;
    QString askedCaption, askedStart, askedFilter;
};
