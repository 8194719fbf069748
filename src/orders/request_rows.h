#pragma once
// The list of open requests as the cancellation and the order detail read and change it
// (list columns), found by sale number.

#include <QString>

class RequestRows {
public:
    virtual ~RequestRows() = default;
    // The row whose column 0 (trimmed) is the sale number; -1 when there is none.
    virtual int rowOf(const QString &saleno) const = 0;
    virtual QString cell(int row, int column) const = 0;
    virtual void setCell(int row, int column, const QString &value) = 0;
};
