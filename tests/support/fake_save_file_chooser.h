#pragma once
// The save dialog answered by a test.

#include "ui_common/save_file_chooser.h"

#include <QString>

// Answers the save dialog with a given path (empty: cancelled) and keeps what it was asked.
class FakeSaveFileChooser : public SaveFileChooser {
public:
    QString chooseSaveFile(QWidget *, const QString &caption, const QString &startPath,
                           const QString &filter) override {
        ++calls;
        askedCaption = caption;
        askedStart = startPath;
        askedFilter = filter;
        return answer;
    }
    QString answer;
    int calls = 0;
    QString askedCaption, askedStart, askedFilter;
};
