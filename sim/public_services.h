#pragma once
// The public and third-party services the program reaches besides the agency's own
// web servers: address-to-coordinate (XML), road-name address search (XML), the two
// safe-number services (JSON), the map page with its script functions, the update
// description file and the remote-support page. All answer from the seed data.

#include "form_body.h"
#include "update_feed.h"
#include "web_reply.h"

#include <QString>

class AgencyState;

class PublicServices {
public:
    PublicServices(AgencyState &state, const SimKeys &keys, const QString &stateDir);

    bool handlesPath(const QString &path) const;
    // `items` are the query items (GET) or the form items (POST), in order.
    // `service` receives the name under which misbehaviour switches apply.
    WebReply handle(const QString &path, const FormItems &items, QString *service);

    UpdateFeed &updateFeed() { return updateFeed_; }

private:
    WebReply geocode(const FormItems &items);
    WebReply roadSearch(const FormItems &items);
    WebReply safeNumber(const FormItems &items);
    WebReply safeNumberFallback(const QString &path, const FormItems &items);
    WebReply mapPage() const;
    // Leaflet's script or style sheet, read from the installed package; 404 when missing.
    static WebReply leafletFile(const QString &path);

    AgencyState &state_;
    SimKeys keys_;
    QString stateDir_;
    UpdateFeed updateFeed_;
};
