#pragma once

#include <QRect>
#include <QRegion>

#include <vector>

// A set of pixels kept as sorted vertical runs, one list per column.
//
// The window shape is built by cutting thousands of one-pixel-wide vertical runs out
// of a rectangle, top to bottom in each column. QRegion's exclusive or rebuilds its
// whole band list on every call, which makes that quadratic for a real skin; here
// the same combine touches one column and, in the usual case, only the end of its
// list. The result is turned into a QRegion once, when a window receives it.
class ColumnRegion
{
public:
    struct Run
    {
        int top;    // first row inside
        int bottom; // first row below the run
        bool operator==(const Run&) const = default;
    };

    ColumnRegion() = default;
    explicit ColumnRegion(const QRect& rect);

    // Symmetric difference with the rectangle [left, right) x [top, bottom).
    // Cheapest when a one-column rectangle lies inside a single run.
    void xorRect(int left, int top, int right, int bottom);

    bool isEmpty() const;
    bool contains(int x, int y) const;
    QRect boundingRect() const;
    // Runs of column x, sorted, neither overlapping nor touching.
    const std::vector<Run>& column(int x) const;

    // The same pixels as a QRegion in Qt's own banded form, so the result compares
    // equal to any other QRegion holding the same pixels.
    QRegion toQRegion() const;

private:
    void coverColumns(int left, int right);
    static void xorColumn(std::vector<Run>& runs, int top, int bottom);

    int m_left = 0;
    std::vector<std::vector<Run>> m_columns; // m_columns[i] is column m_left + i
};
