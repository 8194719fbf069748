#pragma once
// The Korean code page CP949 (Unified Hangul Code): the byte form of every text
// that the dispatch wire carries or that a column length counts.

#include <QByteArray>
#include <QString>

namespace cp949 {

// Text to CP949 bytes. A character CP949 cannot hold becomes '?'.
QByteArray Encode(const QString &text);

// CP949 bytes to text. A byte sequence that is not valid CP949 becomes U+FFFD
// for its first byte, and decoding goes on with the next byte.
QString Decode(const QByteArray &bytes);

// True when every byte sequence of the input is valid CP949.
bool IsValid(const QByteArray &bytes);

// Length of the text in CP949 bytes (a Hangul syllable counts two).
int ByteLength(const QString &text);

// True when the byte opens a double-byte character.
constexpr bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

} // namespace cp949
