#pragma once
// The rules of the order detail window that need no window: which list rows open it, what
// its fields show, the payment lock, the refusals of the pre-check answer and of the
// distance limit, and the texts of its boxes and alerts.

#include "orders/delivery_list_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace detail {

inline const QString kCaption = QStringLiteral("배달대행 요청 상세 정보");
inline const QString kRequestCaption = QStringLiteral("배달요청");
inline const QString kCancelCaption = QStringLiteral("대행요청취소");
inline const QString kNotConnected = QStringLiteral("배달대행센터와 연결되지 않았습니다.");
inline const QString kCardMinimum = QStringLiteral("카드결제 최소 금액은 1,000원 입니다.");
inline const QString kCustomerAddressMissing = QStringLiteral("고객주소정보를 정확히 입력하세요.");
inline const QString kCustomerPhoneInvalid = QStringLiteral("고객전화번호정보를 정확히 입력하세요.");
inline const QString kUnderWay = QStringLiteral("배달 출발한 경우 취소할 수 없습니다.");
inline const QString kCancelQuestion = QStringLiteral("취소하시겠습니까?");
inline const QString kLockedTitle = QStringLiteral("수정불가");
inline const QString kLockedText = QStringLiteral("직원이 픽업 후 변경할 수 없습니다.");
inline const QString kRiderMessageTitle = QStringLiteral("메세지전송");
inline const QString kRiderMessageSent = QStringLiteral("메세지가 전송되었습니다.");
inline const QString kRiderMessageNotSent =
    QStringLiteral("배달대행 서버에 연결되어 있지 않아 메세지가 전송되지 않았습니다.\n"
                   "연결되면 \"미전송 메세지 다시 전송\"으로 다시 보낼 수 있습니다.");
inline const QString kRiderPaying = QStringLiteral("직원이 결제 업무 중입니다.");
constexpr int kPrecheckAlertMs = 1000;
constexpr int kRiderMessageAlertMs = 1500;

// A change sent again ("재전송") that came to nothing before its save: the pre-check went
// unanswered, or the link dropped. Nothing was saved; the store may press again.
inline const QString kNoPrecheckAnswer =
    QStringLiteral("배달대행사 서버의 응답이 없습니다.\r재전송을 다시 클릭하세요.");
inline const QString kLinkLost =
    QStringLiteral("배달대행사 서버와의 연결이 끊어졌습니다.\r연결된 후 재전송을 다시 클릭하세요.");
// While a change is saved the window stays open, and says so.
inline const QString kSavingNote =
    QStringLiteral("변경 내용을 저장하고 있습니다. 저장이 끝나면 창이 닫힙니다.");
// A cancellation that did not go out: the request stays as it was.
inline const QString kCancelNotSent = QStringLiteral(
    "배달대행사 서버로 취소 요청을 보내지 못했습니다.\r요청은 취소되지 않았습니다. 연결된 후 다시 취소하세요.");
inline const QString kCancelNotListed = QStringLiteral(
    "요청 목록에 이 요청이 없어 취소 요청을 보내지 않았습니다.\r목록을 확인하세요.");

// Why the window takes no more resend, and how to go on; shown in the window itself.
inline const QString kBlockedOverLimit = QStringLiteral(
    "배달대행 제한 거리를 초과하여 변경 요청을 보낼 수 없습니다. 주소를 고치려면 창을 닫고 다시 여세요.");
inline const QString kBlockedNotSaved = QStringLiteral(
    "변경 내용이 저장되지 않아 재전송할 수 없습니다. 창을 닫고 목록에서 다시 열어 재전송하세요.");

// The list row opens the window: its column 0 holds a sale number.
bool DetailOpens(const QString &salenoCell);

// "도착시간" of the section before the change: the arrival followed by ":" and the seconds
// of the request time when that has exactly 19 characters.
QString ArrivalWithSeconds(const QString &arrival, const QString &requestTime);

// The distance limit in whole kilometres (metres / 1000, cut), as text.
QString LimitKilometres(const QString &limitMetres);

// The payment boxes are locked: the store may not change the payment once the rider has
// picked the order up (status "3") unless the agency allows it.
bool PaymentLocked(bool pickupToSettle, const QString &status);

// The payment code of the boxes: "02" card, "03" prepaid, "01" cash.
QString PaymentCode(bool card, bool prepaid);

// The position belongs to the address lines now in the fields: x and y each have at
// least `minLength` characters (trimmed) and were found for these trimmed lines.
bool PositionCurrent(const QString &x, const QString &y, const QString &geocodedAddr1, const QString &geocodedAddr2,
                     const QString &addr1, const QString &addr2, int minLength);

// The refusal text of the pre-check answer (fields from the code on); nothing when the
// change may be saved.
std::optional<QString> PrecheckRefusal(const QStringList &fields);

// The distance limit check of a change: the limit message when the limit applies (the
// store's "sendtype1" is on), is more than 0 and the distance is above it.
std::optional<QString> OverLimitText(bool limitApplies, int distance, int limit);

// The window's values from a list row.
struct DetailFields {
    QString saleno;
    QString status;
    QString phone;
    QString safeNumber;
    QString amount;        // decimal
    bool card = false;
    bool prepaid = false;
    QString addr1, addr2, addr3;
    QString memo;
    QString x, y;
    QString requestTime;   // txt_datetime1
    QString arrival;       // txt_datetime2: the stored arrival
    QString arrivalShown;  // ... with the seconds of the request time
    QString fee;           // decimal
    QString distance;      // decimal metres
    QString limit;         // decimal metres
    QString limitKm;
    QString roadName, buildingNo;
    QString searchText;    // road name and building number joined by a blank
    QString riderPhone;
};
DetailFields DetailFieldsFromRow(const DeliveryList::Row &row);

} // namespace detail
