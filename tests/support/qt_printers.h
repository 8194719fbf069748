#pragma once
// GoogleTest shows Qt's strings as their text in a failure's message (not as the bytes of
// the object). Every test program gets these through the test headers.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toStdString() << '"'; }
