#pragma once
// Where an export is written: the window asks a chooser for the file name, so that
// tests answer the save dialog without a person.

#include <QString>

class QWidget;

class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    // The chosen file name, or empty when the user cancelled.
    virtual QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed) = 0;
};

// The platform's save dialog, proposing the given name and CSV files.
class DialogSaveFileChooser : public SaveFileChooser {
public:
    QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed) override;
};
