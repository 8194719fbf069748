#pragma once
// The agency's fixed data that agency-sim starts with: the demo store and its centre,
// the riders, the service areas with their buildings and lots, the apartment groups,
// and the lot changes the agency has published. Built the same on every start.

#include <QList>
#include <QMap>
#include <QString>

struct SeedStore {
    QString id;                      // login ID, lower case
    QString password;                // the demo password (turned into a verifier at once)
    QMap<QString, QString> row;      // members of the login reply's first row
    qint64 balance = 0;              // prepaid deposit in won
    bool prepaid = false;            // deliveries are paid from the deposit
};

struct Rider {
    QString name;
    QString phone; // digits
};

struct Area {
    QString code;   // area code of the agency
    QString sido;   // short province ("서울")
    QString sidoLong; // full province ("서울특별시")
    QString gugun;
    QString dong;
    QString ri;     // "x" when none
    QString zip;    // postal code prefix
    double lat = 0;
    double lng = 0;
    // "서울 강남구 역삼동" or "경기 양평군 양서면 양수리"
    QString text() const;
};

struct Lot {
    QString areaCode;
    QString dcode;  // "0001"...
    QString daddr;  // building or place name
    QString bunji;  // lot number
    QString gno;    // group number
    QString road;   // road name
    QString buildingNo;
    QString zip;
    double lat = 0;
    double lng = 0;
};

struct Group {
    QString gno;
    QString gname;
};

struct AddressChange {
    QString sido, gugun, dong, ri, bunji, apt, gno;
};

struct SeedData {
    SeedStore store;
    QList<Rider> riders;
    QList<Area> areas;
    QList<Lot> lots;
    QList<Group> groups;
    QList<AddressChange> changes;

    static SeedData build();

    const Area *areaByCode(const QString &code) const;
    // The area whose text equals the given area address (blanks normalised; the long
    // province names "서울특별시", "경기도" are accepted for the short ones).
    const Area *areaByText(const QString &addr1) const;
    // A lot of that area by lot number, or nullptr.
    const Lot *findLot(const QString &addr1, const QString &bunji) const;
    const Rider *riderByPhone(const QString &phone) const;
};

// Blanks collapsed and the province written short ("서울특별시" -> "서울").
QString NormaliseAreaText(const QString &text);
