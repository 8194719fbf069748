#pragma once
// The sale number: the key of a delivery request everywhere (the order web server, the
// dispatch lines, the customer table). It is the PC time "YYMMDDHHNNSS" at the start of
// the save; a text of 11 characters or fewer (after trimming) is no sale number, which
// is how the lists tell a request row from an empty or partial one.

#include <QDateTime>
#include <QString>

#include <optional>

class SaleNumber {
public:
    // The shortest text that is a sale number.
    static constexpr qsizetype kMinLength = 12;

    // The trimmed text when it is a sale number; nothing otherwise.
    static std::optional<SaleNumber> fromText(const QString &text);
    // The sale number of a moment: its time formatted "YYMMDDHHNNSS".
    static SaleNumber at(const QDateTime &moment);

    // The text sent and stored for it.
    const QString &text() const { return text_; }

    bool operator==(const SaleNumber &) const = default;

private:
    explicit SaleNumber(QString text) : text_(std::move(text)) {}
    QString text_;
};
