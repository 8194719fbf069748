#pragma once
// The decisions of the order submission that need no window: the distance limit, the
// pre-check answer, the arrival time, the straight-line distance and the texts of the
// boxes the submission shows.

#include "orders/order_entry_rules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace submission {

inline const QString kRequestCaption = QStringLiteral("배달요청");
inline const QString kAddressCaption = QStringLiteral("업소주소");
inline const QString kFeeCaption = QStringLiteral("배달요금");

inline const QString kPositionStale =
    QStringLiteral("정확한 위치정보를 가져오지 못했습니다.\r배달대행요청을 다시 클릭하세요.");
inline const QString kStorePositionMissing = QStringLiteral("배달대행사로 업소주소확인을 요청하세요.");
inline const QString kNoBasicFee =
    QStringLiteral("배달대행사로 문의 바랍니다.\r기본배달요금 설정정보가 없습니다.");
inline const QString kServiceClosed = QStringLiteral("배달대행 업무가 마감되었습니다.\r감사합니다.");
inline const QString kNotRegistered = QStringLiteral("배달대행사에 등록된 업소가 아닙니다.");
inline const QString kHandleAtStore = QStringLiteral("업소에서 처리바랍니다.");
inline const QString kDepositUsedUp = QStringLiteral("예치금 충전 후 사용바랍니다.");
inline const QString kOverLimit = QStringLiteral("배달거리가 제한거리를 초과하였습니다.");
inline const QString kNoArrivalTime = QStringLiteral("전송 및 도착시간을 지정할 수 없습니다.");
inline const QString kNotSent = QStringLiteral("전송되지 않았습니다.");
inline const QString kNoPrecheckAnswer =
    QStringLiteral("배달대행사 서버의 응답이 없습니다.\r배달대행요청을 다시 클릭하세요.");
inline const QString kLinkLost =
    QStringLiteral("배달대행사 서버와의 연결이 끊어졌습니다.\r연결된 후 배달대행요청을 다시 클릭하세요.");
inline const QString kSubmissionRunning =
    QStringLiteral("앞의 배달요청을 전송하고 있습니다.\r전송이 끝난 후 다시 요청하세요.");
inline const QString kSavedNotDispatched = QStringLiteral(
    "배달요청이 저장되었으나 배달대행사 서버로 전송되지 않았습니다.\r요청 목록에서 미전송 요청을 다시 전송하세요.");
// The alert when an address lookup is still outstanding after seven ticks: its title and
// its text (plain text; the alert window renders both in its own markup, with the line
// break as <br>).
inline const QString kWaitFailedTitle = QStringLiteral("배달요청요청");
QString WaitFailedAlert();

// How long the dispatch server may take to answer a pre-check "TD1000" before the send
// button is given back (the order entry's and the order detail's).
constexpr int kPrecheckAnswerMs = 15000;

// Below this deposit balance (won) the low-deposit warning starts.
constexpr int kLowDepositWon = 20000;

// The distance field (whole metres, rounded) against the limit. An empty or 0 limit
// lets only a distance of 0 pass; a number that cannot be read skips the check.
bool DistanceWithinLimit(const QString &distance, const QString &limit);

// The straight line between the customer and the store, each coordinate cut to two
// decimals, as whole metres cut (not rounded); "0" when x or y has 4 characters or fewer.
QString StraightLineMetres(const QString &x, const QString &y, const QString &storeX, const QString &storeY);

struct PrecheckDecision {
    std::optional<QString> refusal;  // the text of the "배달요청" box
    std::optional<QString> deposit;  // the deposit label's new text
    bool lowDepositWarning = false;
    bool save = false;               // go on to the save
};
// What the "TD1000" answer (fields from the code on) decides; nothing when the balance
// or the deposit switch does not fit a 32-bit number (the request is then not sent).
std::optional<PrecheckDecision> DecidePrecheck(const QStringList &fields);

// The arrival moment: a chosen booking (index > 0) at "HH:NN" today, or tomorrow when
// the current minute is already past it; else now + the store's minutes + the delay.
// Nothing when the booking text is not a time.
std::optional<QDateTime> ArrivalMoment(const QDateTime &now, int bookingIndex, const QString &bookingText,
                                       int arriveMinute, DelayChoice delay);

} // namespace submission
