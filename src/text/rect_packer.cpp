#include "text/rect_packer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

bool Intersects(const PackerRect& a, const PackerRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

PackerRect Union(const PackerRect& a, const PackerRect& b) {
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

bool Contains(const PackerRect& outer, const PackerRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Best short-side fit: the smaller leftover side decides, the larger breaks ties.
struct Fit {
    int bestShort = INT_MAX, bestLong = INT_MAX;
    PackerRect best;

    void Try(const PackerRect& free, int width, int height) {
        if (free.width < width || free.height < height) return;
        const int dx = std::abs(free.width - width), dy = std::abs(free.height - height);
        const int shortSide = std::min(dx, dy), longSide = std::max(dx, dy);
        if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)) {
            best = {free.x, free.y, width, height};
            bestShort = shortSide;
            bestLong = longSide;
        }
    }
};

// Grows rect by the part of free that lies beside one of its sides, when free covers
// that whole side; false when it does not.
bool GrowInto(PackerRect& rect, const PackerRect& free) {
    // Most free rectangles touch no side of it: two sums and four compares say so.
    const int freeRight = free.x + free.width, freeBottom = free.y + free.height;
    if (freeRight != rect.x && free.x != rect.x + rect.width && freeBottom != rect.y && free.y != rect.y + rect.height)
        return false;
    const bool spansRows = free.y <= rect.y && freeBottom >= rect.y + rect.height;
    const bool spansColumns = free.x <= rect.x && freeRight >= rect.x + rect.width;
    if (spansRows && freeRight == rect.x) {
        rect.width += rect.x - free.x;
        rect.x = free.x;
    } else if (spansRows && free.x == rect.x + rect.width) {
        rect.width += free.width;
    } else if (spansColumns && freeBottom == rect.y) {
        rect.height += rect.y - free.y;
        rect.y = free.y;
    } else if (spansColumns && free.y == rect.y + rect.height) {
        rect.height += free.height;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void RectPacker::AddFree(PackerRect rect) {
    // Without growing, blocks freed one by one leave holes that a slightly wider block
    // never fits, and the atlas evicts everything before it finds room.
    for (bool grown = true; grown;) {
        grown = false;
        for (const PackerRect& free : free_) grown = GrowInto(rect, free) || grown;
    }
    free_.push_back(rect);
    Prune(free_.size() - 1);
}

void RectPacker::Init(int width, int height) {
    free_.assign(1, PackerRect{0, 0, width, height});
}

PackerRect RectPacker::FindPosition(int width, int height) const {
    Fit fit;
    const int shortSide = std::min(width, height);
    for (const PackerRect& free : free_) {
        if (free.width < shortSide || free.height < shortSide) continue;  // fits neither way
        fit.Try(free, width, height);
        fit.Try(free, height, width);
    }
    return fit.best;
}

PackerRect RectPacker::Insert(int width, int height) {
    if (width < 1 || height < 1) return {};
    const PackerRect placed = FindPosition(width, height);
    if (placed.height == 0) return {};
    Prune(SplitAround(placed));
    return placed;
}

std::size_t RectPacker::SplitAround(const PackerRect& n) {
    // Only the rectangles there before this split are cut; the pieces go to the end.
    std::size_t count = free_.size();
    for (std::size_t i = 0; i < count;) {
        const PackerRect f = free_[i];
        if (!Intersects(n, f)) {
            ++i;
            continue;
        }
        if (f.y < n.y) free_.push_back({f.x, f.y, f.width, n.y - f.y});
        if (n.y + n.height < f.y + f.height) free_.push_back({f.x, n.y + n.height, f.width, f.y + f.height - n.y - n.height});
        if (f.x < n.x && n.x < f.x + f.width) free_.push_back({f.x, f.y, n.x - f.x, f.height});
        if (n.x + n.width < f.x + f.width) free_.push_back({n.x + n.width, f.y, f.x + f.width - n.x - n.width, f.height});
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
        --count;
    }
    return count;
}

void RectPacker::Prune(std::size_t oldCount) {
    // The rectangles before oldCount were pruned against each other already: only pairs
    // with a new one are compared, which removes what comparing all pairs would. An old one
    // outside the new ones' bounds can neither hold nor lie in any of them. A removed one is
    // marked (no free rectangle is 0 wide) and all are dropped in one pass at the end.
    const std::size_t count = free_.size();
    if (oldCount >= count) return;
    PackerRect bounds = free_[oldCount];
    for (std::size_t j = oldCount + 1; j < count; ++j) bounds = Union(bounds, free_[j]);
    bool removed = false;
    for (std::size_t i = 0; i < count; ++i) {
        PackerRect& a = free_[i];
        if (a.width == 0 || (i < oldCount && !Intersects(a, bounds))) continue;
        for (std::size_t j = std::max(i + 1, oldCount); j < count; ++j) {
            PackerRect& b = free_[j];
            if (b.width == 0) continue;
            if (Contains(b, a)) {
                a.width = 0;
                removed = true;
                break;
            }
            if (Contains(a, b)) {
                b.width = 0;
                removed = true;
            }
        }
    }
    if (removed) std::erase_if(free_, [](const PackerRect& r) { return r.width == 0; });
}
