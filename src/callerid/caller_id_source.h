#pragma once
// A caller-ID source: whatever reports the phone calls ringing on the store's lines. Every
// source raises one event per call, `cidMsgRx(cidMsg, blockNum)`:
//   cidMsg    the first character is the digit of the line index from 0; characters 4 to 23
//             (counting from 1) hold the caller's number, padded with blanks
//   blockNum  the index of the device block from 0
// and says in a short Korean text how it stands (open, waiting, lost), for the status bar.

#include <QObject>
#include <QString>

class CallerIdSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CallerIdSource() override = default;

    // Opens the device or starts listening; failures are reported through the status.
    virtual void start() = 0;
    QString statusText() const { return status_; }

    // The event text for a call on `line` (0-9) with `number` (at most 20 characters).
    static QString makeCidMsg(int line, const QString &number);
    static constexpr int kNumberWidth = 20;

signals:
    void cidMsgRx(const QString &cidMsg, qint16 blockNum);
    void statusChanged(const QString &text);

protected:
    void setStatus(const QString &text);

private:
    QString status_;
};
