/*
 * Implements the save-file seam by handing every argument to the platform's save dialog and
 * returning its answer unchanged.
 */
#include "ui_common/save_file_chooser.h"

#include <QFileDialog>

QString DialogSaveFileChooser::chooseSaveFile(QWidget *parent, const QString &caption, const QString &startPath,
                                              const QString &filter, QString *selectedFilter) {
    return QFileDialog::getSaveFileName(parent, caption, startPath, filter, selectedFilter);
}
