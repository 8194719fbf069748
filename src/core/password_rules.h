#pragma once
// The characters a store password may hold and the kinds it must mix.

#include <QString>

// The text reduced to a-z, 0-9 and ! # $ * @ ^ (capitals are dropped).
QString KeepPasswordChars(const QString &text);

// True when the text holds one of ! # $ * @ ^, a letter a-z and a digit.
bool PasswordHasAllKinds(const QString &text);
