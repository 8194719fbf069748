#pragma once
// The save dialog behind a seam, so that an export can be driven without a person: the
// program asks the platform's dialog, tests answer with a given path.

#include <QString>

class QWidget;

class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    // The chosen file, or an empty text when the dialog was cancelled. `filter` lists the
    // file types (";;" between them); the one chosen goes to `selectedFilter` when given.
    virtual QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &startPath,
                                   const QString &filter, QString *selectedFilter = nullptr) = 0;
};

// QFileDialog::getSaveFileName.
class DialogSaveFileChooser : public SaveFileChooser {
public:
    QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter,
                           QString *selectedFilter = nullptr) override;
};
