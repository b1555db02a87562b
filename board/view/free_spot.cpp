#include "board/view/free_spot.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace freespot {

namespace {

// The places on one axis the nearest spot can take: the wanted one, or one where the picture
// touches an obstacle's edge (less the gap) or the area's edge. The nearest free point of the
// area lies either at the wanted point or on the border of a blocked region, so one coordinate is
// such an edge and the other the wanted one or another edge.
std::vector<double> Stops(double wanted, double lo, double hi, double size, double gap,
                          const std::vector<Box>& obstacles, bool horizontal) {
    std::vector<double> out{std::clamp(wanted, lo, hi), lo, hi};
    for (const Box& o : obstacles) {
        const double before = (horizontal ? o.left : o.top) - gap - size;
        const double after = (horizontal ? o.right : o.bottom) + gap;
        if (before >= lo && before <= hi) out.push_back(before);
        if (after >= lo && after <= hi) out.push_back(after);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The centre of the nearest corner (xs x ys) to (wx, wy) that `fits`, nearest first (ties: the
// smaller vertical move, then up and left): a heap, since the first one that fits usually lies near.
template <class Fits>
std::optional<Point> Nearest(const std::vector<double>& xs, const std::vector<double>& ys, double wx, double wy,
                             double w, double h, const Fits& fits) {
    using Candidate = std::tuple<double, double, double, double>;  // distance², |dy|, y, x
    std::vector<Candidate> heap;
    heap.reserve(xs.size() * ys.size());
    for (double y : ys)
        for (double x : xs) {
            const double dx = x - wx, dy = y - wy;
            heap.emplace_back(dx * dx + dy * dy, dy < 0 ? -dy : dy, y, x);
        }
    std::make_heap(heap.begin(), heap.end(), std::greater<>());
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const auto [d, ady, y, x] = heap.back();
        heap.pop_back();
        if (fits(x, y)) return Point{x + w / 2, y + h / 2};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Point> FindFreeSpot(const Box& area, const std::vector<Box>& obstacles, double w, double h, Point wanted,
                                  double gap) {
    if (!(w > 0 && h > 0) || area.right - area.left < w || area.bottom - area.top < h) return std::nullopt;
    // Top-left corners: the picture spans [x, x + w) x [y, y + h).
    const double wx = wanted.x - w / 2, wy = wanted.y - h / 2;
    const std::vector<double> xs = Stops(wx, area.left, area.right - w, w, gap, obstacles, true);
    const std::vector<double> ys = Stops(wy, area.top, area.bottom - h, h, gap, obstacles, false);
    const auto blocked = [&](double x, double y) {
        for (const Box& o : obstacles)
            if (x < o.right + gap && x + w > o.left - gap && y < o.bottom + gap && y + h > o.top - gap) return true;
        return false;
    };
    return Nearest(xs, ys, wx, wy, w, h, [&](double x, double y) { return !blocked(x, y); });
}

std::optional<Point> FindCleanSpot(const Box& area, const std::vector<Box>& items, const std::vector<Box>& kept,
                                   double w, double h, Point wanted, double gap) {
    if (!(w > 0 && h > 0) || area.right - area.left < w || area.bottom - area.top < h) return std::nullopt;
    const double wx = wanted.x - w / 2, wy = wanted.y - h / 2;
    // Besides the stops beside each box, those where the window's edge passes just outside an
    // item it holds.
    std::vector<Box> all = items;
    all.insert(all.end(), kept.begin(), kept.end());
    std::vector<double> xs = Stops(wx, area.left, area.right - w, w, gap, all, true);
    std::vector<double> ys = Stops(wy, area.top, area.bottom - h, h, gap, all, false);
    for (const Box& o : items) {
        for (double x : {o.left - gap, o.right + gap - w})
            if (x >= area.left && x <= area.right - w) xs.push_back(x);
        for (double y : {o.top - gap, o.bottom + gap - h})
            if (y >= area.top && y <= area.bottom - h) ys.push_back(y);
    }
    for (auto* v : {&xs, &ys}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    const auto meets = [&](const Box& o, double x, double y) {
        return x < o.right + gap && x + w > o.left - gap && y < o.bottom + gap && y + h > o.top - gap;
    };
    const auto holds = [&](const Box& o, double x, double y) {
        return x <= o.left - gap && x + w >= o.right + gap && y <= o.top - gap && y + h >= o.bottom + gap;
    };
    const auto clean = [&](double x, double y) {
        for (const Box& o : kept)
            if (meets(o, x, y)) return false;
        for (const Box& o : items)
            if (meets(o, x, y) && !holds(o, x, y)) return false;
        return true;
    };
    return Nearest(xs, ys, wx, wy, w, h, clean);
}

}  // namespace freespot
