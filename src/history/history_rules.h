#pragma once
// The completed-deliveries and deposit lists of the history window as plain data: the
// reading of the two replies ("deliverymasterload", "callmoneysubload"), the totals row,
// the elapsed minutes, the date-range rule and the per-day figures of the chart. No
// widgets; the window and its models build on these.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace history {

// Columns of the completed list.
enum CompletedColumn {
    ColNumber = 0,
    ColSaleNo = 1,
    ColRequested = 2,
    ColAmount = 3,
    ColBaseFee = 4,
    ColSurcharge = 5,
    ColAgencyFee = 6,
    ColPaymentAsked = 7,
    ColPaymentUsed = 8,
    ColApprovalNo = 9,
    ColApprovalDate = 10,
    ColApprovalSummary = 11,
    ColAddr1 = 12,
    ColAddr2 = 13,
    ColAddr3 = 14,
    ColArrival = 27,
    ColRider = 28,
    ColDistance = 29,
    ColPartCount = 33,
    ColPartMoney = 34,
    ColStatus = 35,
    ColElapsed = 39,
    ColCompleted = 40,
    CompletedColumnCount = 41,
};

// Columns of the deposit list.
enum DepositColumn { DepNumber, DepDate, DepBefore, DepPaidIn, DepAfter, DepNote1, DepNote2, DepSaleNo,
                     DepositColumnCount };

// Headers of the two lists, by column.
const QStringList &CompletedHeaders();
const QStringList &DepositHeaders();
// Columns shown only through the layout settings.
bool IsHiddenByDefault(int column);
// Columns whose cells are shown as whole numbers ("#,##0").
bool IsCompletedNumberColumn(int column);
bool IsDepositNumberColumn(int column);
// Columns that carry a layout name ("col_NN"): 1 to 14, 28 and 34.
QList<int> LayoutNamedColumns();

// How an order was asked to be paid and how it was paid.
enum class Payment { Cash, Card, Prepaid };
Payment PaymentAsked(const QString &cardCash); // "02" card, "03" prepaid
Payment PaymentUsed(const QString &cardSign);  // "C" card, "A" prepaid
QString PaymentText(Payment payment);          // "현금", "카드", "선결"

// One card approval of the reply's "rows_card".
struct CardApproval {
    QString date, number, price, company, cancelDate, saleno;
};

struct CompletedTotals {
    int rows = 0;
    qint64 amount = 0, baseFee = 0, surcharge = 0, agencyFee = 0, partCount = 0;
    qint64 cash = 0, card = 0, prepaid = 0;
    int completed = 0;
    qint64 minutes = 0;
    std::optional<qint64> averageMinutes; // when detailview1 is on and a row is completed
};

// A decoded completed-deliveries reply.
struct CompletedPage {
    QList<QStringList> rows; // CompletedColumnCount trimmed texts each
    QList<CardApproval> cards;
    CompletedTotals totals;
    bool cut = false; // the reply held more rows (or card approvals) than were read
};

// More rows than a store completes in three months; a larger reply is cut to it, and the
// reader says so.
constexpr int kMaxRows = 100000;
// The reply of three busy months is some 20 MB; the cap leaves room for more.
constexpr qint64 kMaxReplyBytes = 64LL * 1024 * 1024;

// Why a reply could not be used.
enum class ReadError { None, Refused, Unreadable };

// Both readers take the reply body as it came (UTF-8, a leading byte-order mark skipped) and
// decode it themselves: a three-month list is some 13,000 rows of fifty members, and only
// the members the list shows become text. Members read as every reply's do
// (web::jsonValueText). A body that is no JSON object is Unreadable.
//
// Reads a "deliverymasterload" reply. "results" other than "1" or "records" below 1 give
// an empty page (Refused when "results" is not "1"); a member a row needs but lacks makes
// the whole reply Unreadable, so a half-read list never passes for the whole period.
// At most `maxRows` rows and card approvals are read; page.cut tells when there were more.
ReadError ReadCompletedReply(const QByteArray &body, bool detailView1, CompletedPage &page, int maxRows = kMaxRows);
// Reads a "callmoneysubload" reply into rows of DepositColumnCount texts, at most
// `maxRows` of them; `cut` (when given) tells whether the reply held more.
ReadError ReadDepositReply(const QByteArray &body, QList<QStringList> &rows, int maxRows = kMaxRows,
                           bool *cut = nullptr);

// The readers keep their decoding buffers (some four times the last reply) for the next
// search; the history window gives them back when it closes.
void ReleaseReplyBuffers();

// The totals row of the list: texts by column.
QStringList TotalsRowTexts(const CompletedTotals &totals, bool detailView1);

// A request or completion time of the reply; invalid when it cannot be read.
QDateTime ReadServerTime(const QString &text);
// Whole minutes between two times, both cut to the minute first; nullopt when either
// cannot be read.
std::optional<qint64> ElapsedMinutes(const QString &requested, const QString &completed);
// total / count rounded to the nearest whole number, halves to even. count > 0.
qint64 AverageRoundedHalfEven(qint64 total, qint64 count);

// Whole months between the two days (days / 30.4375, truncated); a search may span at most 3.
int WholeMonthsBetween(const QDate &first, const QDate &last);
bool RangeAllowed(const QDate &first, const QDate &last);

// A cell as a number: its digits (DigitsOrDefault) as a 64-bit number, 0 when it has no
// digits or does not fit. Sums of a busy period pass 2,147,483,647 won, so no cell is read
// in 32 bits.
qint64 CellNumber(const QString &text);
// The display text of a number column: the cell's number formatted "#,##0".
QString NumberText(const QString &text);

// One day of the chart: the deliveries of the list requested that day and their fees.
struct DayFigures {
    QDate day;
    int deliveries = 0;
    qint64 agencyFee = 0;
};
// One entry per day from first to last (days without deliveries give 0); rows whose
// request day lies outside the range are left out.
QList<DayFigures> DailyFigures(const QList<QStringList> &rows, const QDate &first, const QDate &last);

// The words of the status codes of the completed list ("1" completed, "4" cancelled by the
// store, "6" cancelled by the agency); another code as it is.
QString StatusText(const QString &status);

// The request items of the two searches, in their order.
QString ShortDate(const QDate &day);

} // namespace history
