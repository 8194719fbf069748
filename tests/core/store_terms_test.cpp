// The typed store terms and the sale number: what each wire text becomes, and what is
// written back for it.

#include "core/sale_number.h"
#include "core/store_terms.h"

#include <gtest/gtest.h>

#include <QTimeZone>

// Only an exact "1" or "0" (after trimming) gives On or Off. Any other text is Neither but still
// keeps its integer value: "01" stores 1, "Y" and "" store 0.
TEST(SendSwitch, ReadsTheAgencysTexts) {
    using State = SendSwitch::State;
    const struct {
        const char *text;
        State state;
        int stored;
    } cases[] = {
        {"1", State::On, 1},      {" 1 ", State::On, 1},    {"0", State::Off, 0},      {"", State::Neither, 0},
        {"Y", State::Neither, 0}, {"2", State::Neither, 2}, {"01", State::Neither, 1}, {"-1", State::Neither, -1},
    };
    for (const auto &c : cases) {
        const SendSwitch s = SendSwitch::fromText(QString::fromLatin1(c.text));
        EXPECT_EQ(s.state(), c.state) << c.text;
        EXPECT_EQ(s.isOn(), c.state == State::On) << c.text;
        EXPECT_EQ(s.isOff(), c.state == State::Off) << c.text;
        EXPECT_EQ(s.stored(), c.stored) << c.text;
        // The stored copy reads back as the same switch whenever the text was its number.
        const SendSwitch back = SendSwitch::fromStored(s.stored());
        EXPECT_EQ(back.stored(), c.stored) << c.text;
        // fromStored compares equal only when the trimmed text was exactly the stored number's
        // text. "01" stores 1, and fromStored(1) would be On rather than Neither, so such cases
        // are skipped.
        if (QString::number(c.stored) == QString::fromLatin1(c.text).trimmed()) {
            EXPECT_EQ(back, s) << c.text;
        }
    }
    EXPECT_TRUE(SendSwitch::on().isOn());
    EXPECT_TRUE(SendSwitch::off().isOff());
    // A default-constructed switch is Off.
    EXPECT_TRUE(SendSwitch().isOff()) << "a store without terms sends without the checks";
}

TEST(StoreTerms, CardPaymentAndArrivalDefault) {
    StoreTerms terms;
    EXPECT_EQ(terms.arriveMinutes, 15);
    EXPECT_FALSE(terms.cardPayment());
    // A five-character van code does not turn on card payment; a six-character one does.
    terms.vanCode = QStringLiteral("12345");
    EXPECT_FALSE(terms.cardPayment());
    terms.vanCode = QStringLiteral("123456");
    EXPECT_TRUE(terms.cardPayment());
    // Zero counts as unset and falls back to 15 minutes.
    EXPECT_EQ(ArriveMinutesOrDefault(0), 15);
    EXPECT_EQ(ArriveMinutesOrDefault(25), 25);
}

// Text is trimmed first: twelve or more characters are accepted, eleven or none are refused.
TEST(SaleNumber, AcceptsTwelveCharactersOrMore) {
    const struct {
        const char *text;
        const char *number; // nullptr: refused
    } cases[] = {
        {"261214180237", "261214180237"}, {" 261214180237 ", "261214180237"}, {"2612141802371", "2612141802371"},
        {"26121418023", nullptr},         {" 26121418023 ", nullptr},         {"", nullptr},
        {"            ", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<SaleNumber> n = SaleNumber::fromText(QString::fromLatin1(c.text));
        ASSERT_EQ(n.has_value(), c.number != nullptr) << '"' << c.text << '"';
        if (n) {
            EXPECT_EQ(n->text(), QString::fromLatin1(c.number));
        }
    }
}

TEST(SaleNumber, IsTheMomentsTime) {
    // The zone is a fixed offset of 32400 s, nine hours. The number is the moment's year, month,
    // day, hour, minute and second, two digits each, in that zone: 26 12 14 08 02 37.
    const QDateTime moment(QDate(2026, 12, 14), QTime(8, 2, 37), QTimeZone(32400));
    const SaleNumber n = SaleNumber::at(moment);
    EXPECT_EQ(n.text(), QStringLiteral("261214080237"));
    EXPECT_EQ(SaleNumber::fromText(n.text()), n) << "a made number reads back as itself";
}
