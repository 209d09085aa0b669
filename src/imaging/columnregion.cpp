/*
 * Stores a pixel set as a sorted list of half-open vertical runs for each column, counting from
 * m_left. xorRect widens the column range through coverColumns and toggles each touched column
 * through xorColumn. xorColumn has a fast path for a cut inside one run and a general edge merge
 * for every other case. Queries read the column lists directly. toQRegion sweeps all columns
 * together once to build Qt's banded rectangles, merging identical bands that follow each other.
 */
#include "imaging/columnregion.h"

#include <QList>

#include <algorithm>

ColumnRegion::ColumnRegion(const QRect& rect)
{
    // An empty rectangle yields no columns, and m_left stays 0.
    if (rect.isEmpty())
        return;
    m_left = rect.left();
    // Each column starts as one full-height run; QRect(0,0,3,2) gives three columns of {0,2}.
    m_columns.assign(static_cast<size_t>(rect.width()),
                     std::vector<Run>{Run{rect.top(), rect.top() + rect.height()}});
}

void ColumnRegion::coverColumns(int left, int right)
{
    // The first cover only creates empty columns; their runs come from the xorColumn calls that
    // follow.
    if (m_columns.empty()) {
        m_left = left;
        m_columns.resize(static_cast<size_t>(right - left));
        return;
    }
    if (left < m_left) {
        // Prepending empty columns shifts the old ones right, so index i still means column m_left
        // + i.
        m_columns.insert(m_columns.begin(), static_cast<size_t>(m_left - left), {});
        m_left = left;
    }
    const int end = m_left + static_cast<int>(m_columns.size());
    // Columns are only ever added, never dropped, even once all their runs are gone.
    if (right > end)
        m_columns.resize(m_columns.size() + static_cast<size_t>(right - end));
}

void ColumnRegion::xorColumn(std::vector<Run>& runs, int top, int bottom)
{
    // The run that could contain [top, bottom): the last one starting at or above top.
    auto it = std::upper_bound(runs.begin(), runs.end(), top,
                               [](int y, const Run& r) { return y < r.top; });
    if (it != runs.begin()) {
        auto host = std::prev(it);
        // Example: with run {0,10}, a cut of [3,5) leaves {0,3} and inserts {5,10}; a cut of
        // [0,10) erases the run; a cut of [0,4) rewrites it to {4,10}.
        if (host->top <= top && bottom <= host->bottom) {
            // Cutting out of one run: leaves at most two pieces.
            const Run below{bottom, host->bottom};
            host->bottom = top;
            if (host->top == host->bottom) {
                if (below.top < below.bottom)
                    *host = below;
                else
                    runs.erase(host);
            } else if (below.top < below.bottom) {
                runs.insert(std::next(host), below);
            }
            return;
        }
    }

    // General case: merge the run boundaries with the rectangle's two edges. Every
    // boundary toggles membership, so a sorted merge of both edge lists gives the
    // symmetric difference; equal boundaries cancel out.
    std::vector<int> edges;
    edges.reserve(runs.size() * 2 + 2);
    auto push = [&edges](int y) {
        // Equal neighbours cancel. Run {0,5} xor [5,8) gives the edges 0,5,5,8, which collapse to
        // 0,8, so touching runs merge and the lists stay non-touching.
        if (!edges.empty() && edges.back() == y)
            edges.pop_back();
        else
            edges.push_back(y);
    };
    std::vector<int> own;
    own.reserve(runs.size() * 2);
    for (const Run& r : runs) {
        own.push_back(r.top);
        own.push_back(r.bottom);
    }
    const int cut[2] = {top, bottom};
    size_t i = 0, j = 0;
    while (i < own.size() || j < 2) {
        // On a tie the run's edge goes first, so equal values end up next to each other and cancel
        // in push. Example: run {2,6} and cut [4,9) merge to 2,4,6,9, giving {2,4} and {6,9}.
        if (j == 2 || (i < own.size() && own[i] <= cut[j]))
            push(own[i++]);
        else
            push(cut[j++]);
    }
    runs.clear();
    // The edge count stays even after cancelling, so the edges pair up as (top, bottom).
    for (size_t k = 0; k + 1 < edges.size(); k += 2)
        runs.push_back(Run{edges[k], edges[k + 1]});
}

void ColumnRegion::xorRect(int left, int top, int right, int bottom)
{
    // An empty rectangle changes nothing and adds no columns.
    if (left >= right || top >= bottom)
        return;
    coverColumns(left, right);
    for (int x = left; x < right; ++x)
        xorColumn(m_columns[static_cast<size_t>(x - m_left)], top, bottom);
}

bool ColumnRegion::isEmpty() const
{
    return std::all_of(m_columns.begin(), m_columns.end(),
                       [](const std::vector<Run>& c) { return c.empty(); });
}

const std::vector<ColumnRegion::Run>& ColumnRegion::column(int x) const
{
    static const std::vector<Run> none;
    // A column outside the covered range answers with one shared empty list.
    const int i = x - m_left;
    if (i < 0 || i >= static_cast<int>(m_columns.size()))
        return none;
    return m_columns[static_cast<size_t>(i)];
}

bool ColumnRegion::contains(int x, int y) const
{
    const auto& runs = column(x);
    auto it = std::upper_bound(runs.begin(), runs.end(), y,
                               [](int v, const Run& r) { return v < r.top; });
    // The last run starting at or above y holds y only if y is above that run's bottom.
    return it != runs.begin() && y < std::prev(it)->bottom;
}

QRect ColumnRegion::boundingRect() const
{
    // Runs are sorted, so the first and last run of a column give its extremes. left is the first
    // non-empty column and right is one past the last.
    int left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const auto& runs = m_columns[i];
        if (runs.empty())
            continue;
        const int x = m_left + static_cast<int>(i);
        if (!any) {
            left = x;
            top = runs.front().top;
            bottom = runs.back().bottom;
            any = true;
        }
        right = x + 1;
        top = std::min(top, runs.front().top);
        bottom = std::max(bottom, runs.back().bottom);
    }
    // A region with no pixels gives a null QRect.
    return any ? QRect(left, top, right - left, bottom - top) : QRect();
}

QRegion ColumnRegion::toQRegion() const
{
    // Rows where some column changes membership; between two of them every row has
    // the same horizontal spans, so each gap is one band of the QRegion.
    std::vector<int> breaks;
    for (const auto& runs : m_columns)
        for (const Run& r : runs) {
            breaks.push_back(r.top);
            breaks.push_back(r.bottom);
        }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    // One cursor per column only moves forward, because band tops rise; each column's runs are
    // walked once over the whole sweep.
    std::vector<size_t> cursor(m_columns.size(), 0);
    QList<QRect> rects;
    std::vector<std::pair<int, int>> spans, previousSpans;
    qsizetype previousBandStart = -1;

    for (size_t b = 0; b + 1 < breaks.size(); ++b) {
        const int y = breaks[b];
        const int height = breaks[b + 1] - y;
        spans.clear();
        int spanStart = 0;
        bool open = false;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const auto& runs = m_columns[i];
            size_t& c = cursor[i];
            while (c < runs.size() && runs[c].bottom <= y)
                ++c;
            // Every run top and bottom is a break, so membership found at row y holds for the
            // whole band up to the next break.
            const bool inside = c < runs.size() && runs[c].top <= y;
            const int x = m_left + static_cast<int>(i);
            if (inside && !open) {
                spanStart = x;
                open = true;
            } else if (!inside && open) {
                spans.emplace_back(spanStart, x);
                open = false;
            }
        }
        if (open)
            spans.emplace_back(spanStart, m_left + static_cast<int>(m_columns.size()));

        // An empty band ends adjacency, so an identical band after a gap starts new rectangles.
        if (spans.empty()) {
            previousSpans.clear();
            previousBandStart = -1;
            continue;
        }
        // Example: bands [0,3) and [3,5) that both span columns 2..6 become one rectangle 5 high.
        // The rectangles from previousBandStart to the end are exactly the previous band's.
        if (previousBandStart >= 0 && spans == previousSpans) {
            // Same spans directly below: grow the band instead of starting a new one.
            for (qsizetype k = previousBandStart; k < rects.size(); ++k)
                rects[k].setHeight(rects[k].height() + height);
            continue;
        }
        previousBandStart = rects.size();
        for (const auto& [l, r] : spans)
            rects.append(QRect(l, y, r - l, height));
        previousSpans = spans;
    }

    QRegion region;
    // The rectangles are already ordered by band and then by x, with no overlaps, which is the
    // form setRects expects.
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
}
