#pragma once
// The three address requests to the maker's web server, and the lot changes fetched
// and applied after login.

#include "web/web_client.h"

#include <QSqlDatabase>
#include <QString>

#include <qcoro/qcorotask.h>

// The area list ("zonemasterlist", 7 s).
web::WebRequest ZoneListRequest(const QString &agencyId);
// The details of the chosen areas ("zonedetaillist"; the server may take up to 20 min).
web::WebRequest ZoneDetailRequest(const QString &agencyId, const QString &codes);
// The lots changed since ("jibunchangelist").
web::WebRequest AddressChangesRequest(const QString &agencyId);

// Run after login, before the address book is loaded: without a visible area nothing
// happens; otherwise the changes are fetched and applied (ApplyAddressChangeRows).
// A failed request or reply ends it silently (logged). Returns the number of changes
// applied.
QCoro::Task<int> ApplyAddressChanges(web::WebClient &client, QSqlDatabase db, QString agencyId);
