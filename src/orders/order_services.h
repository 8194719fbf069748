#pragma once
// OrderServices: what the order submission and the order detail window send a request
// through. The main window builds each service once, before either of them; both hold the
// services by reference, so there is no way to build one without them.

class LocalTables;
class PendingDispatches;
class SafeNumberService;
namespace web {
class WebClient;
}

struct OrderServices {
    web::WebClient &web;            // the save at the order web server
    SafeNumberService &safeNumbers; // the number that hides the customer's phone from the rider
    LocalTables &tables;            // the customer records (MEMBER)
    PendingDispatches &pending;     // saved requests waiting for the dispatch server's answer
};
