#pragma once
// The optional seed file SQLMTSetup.sql that fills the settings table on a PC that
// has no settings file yet. Only inserts into Setup are run from it; any other
// statement is skipped (the file sits in a user-writable folder, and the settings
// rows are all it is for).

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file's text: UTF-8 when it is valid UTF-8, otherwise the Korean code page.
QString DecodeSeedText(const QByteArray &bytes);

// Splits SQL text at the semicolons that end statements (not those inside quotes);
// comments are removed and blank statements dropped.
QStringList SplitSqlStatements(const QString &text);

// True for "INSERT [OR ...] INTO Setup ..." and "REPLACE INTO Setup ...".
bool IsSetupInsert(const QString &statement);
