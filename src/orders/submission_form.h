#pragma once
// What the order submission needs from the order form it sends: the request, once; whether
// an address lookup is still on its way; and the form's lock, busy panel, send button and
// arrival choices while the request is under way. The order-entry panel implements it.

#include "orders/delivery_request.h"

class SubmissionForm {
public:
    virtual ~SubmissionForm() = default;

    // The form as one request, for the submission to keep.
    virtual DeliveryRequest deliveryRequest() const = 0;
    virtual bool addressLookupPending() const = 0;
    // While locked the form takes no input and says that a submission is on its way.
    virtual void lockForSubmission(bool on) = 0;
    // The busy panel alone (the send button is left as it is).
    virtual void showBusy(bool on) = 0;
    virtual void setSendEnabled(bool on) = 0;
    // The booking list back to its first entry, the delay choice back to the standard one.
    virtual void selectFirstBooking() = 0;
    virtual void selectStandardDelay() = 0;
    // Paints the form at once, before the wait starts, so the busy panel is seen.
    virtual void repaintNow() = 0;
    // Empties the form for the next order.
    virtual void ClearOrderEntry() = 0;
};
