// Where a picture laid over the table (the auto-play banner) covers nothing: the spot nearest to
// its wanted place that lies inside an area and clear of a set of rectangles. Pure geometry in
// scene pixels, so the search is checked without an engine.
#pragma once
#include <optional>
#include <vector>

namespace freespot {

// Right and bottom edges are outside.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
    double x = 0, y = 0;
};

// The centre nearest to `wanted` (the centre the picture would have) of a w x h rectangle that
// lies inside `area` and keeps `gap` pixels from every obstacle; nullopt when there is none (the
// area is smaller than the picture, or the obstacles fill it).
std::optional<Point> FindFreeSpot(const Box& area, const std::vector<Box>& obstacles, double w, double h, Point wanted,
                                  double gap);

// The centre nearest to `wanted` of a w x h window inside `area` that covers each of `items`
// wholly or leaves it wholly free (a window over the table shows no sliver of a tile or control
// at its edges), and leaves every one of `kept` free, `gap` pixels apart; nullopt when there is
// none.
std::optional<Point> FindCleanSpot(const Box& area, const std::vector<Box>& items, const std::vector<Box>& kept,
                                   double w, double h, Point wanted, double gap);

}  // namespace freespot
