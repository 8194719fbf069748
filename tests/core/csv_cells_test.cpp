// CSV cells of the exports: a text a spreadsheet would run as a formula is shown as
// text, numbers stay numbers, and quoting keeps commas, quotes and line breaks in
// their cell.

#include "core/csv_cells.h"

#include <gtest/gtest.h>

TEST(CsvCells, FormulaTextIsDefusedNumbersAndPlainTextStay) {
    const struct {
        const char *value;
        const char *cell;
    } cases[] = {
        {"", ""},
        {"0101234567", "0101234567"},
        {"문 앞", "문 앞"},
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+82 10", "'+82 10"},
        {"-cmd", "'-cmd"},
        {"-", "'-"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"-500", "-500"},
        {"+3.5", "+3.5"},
        {"-.5", "-.5"},
        {"-5e3", "'-5e3"},
        {"-1,000", "\"'-1,000\""},
        {"a=b", "a=b"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CsvCell(QString::fromUtf8(c.value)), QString::fromUtf8(c.cell));
    }
}

TEST(CsvCells, LineJoinsTheCells) {
    EXPECT_EQ(CsvLine({QStringLiteral("1"), QStringLiteral("=x"), QString(), QStringLiteral("a,b")}),
              QStringLiteral("1,'=x,,\"a,b\""));
    EXPECT_EQ(CsvLine({}), QString());
}
