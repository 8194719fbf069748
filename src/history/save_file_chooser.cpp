/*
 * Answers the chooser with the platform's save dialog, offering CSV files or any file.
 */
#include "history/save_file_chooser.h"

#include <QFileDialog>

QString DialogSaveFileChooser::chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed) {
    return QFileDialog::getSaveFileName(parent, caption, proposed, QStringLiteral("CSV (*.csv);;* (*)"));
}
