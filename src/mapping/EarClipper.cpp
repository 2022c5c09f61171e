/*
 * Triangulates a polygon made of an outer ring and optional holes, appending index triples to
 * indices; each index is a point's position counted across all rings in input order. Points become
 * nodes of circular doubly linked lists drawn from a block pool, holes are joined to the outer
 * list by bridge edges, and ears are cut off until every list is used up. A list that stops
 * yielding ears is filtered, then has local self-intersections cut out, and finally is split along
 * a diagonal into two lists clipped in turn. Past a size threshold, ear tests only visit nodes
 * lying near the candidate on a z-order curve.
 */
#include "mapping/EarClipper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Above this many points the ear test only visits nodes near the candidate
// triangle, found through a z-order curve.
constexpr int zOrderThreshold = 80;

int sign (double value)
{
    return (0.0 < value) - (value < 0.0);
}

bool allPointsFinite (const EarClipper::Ring& ring)
{
    return std::all_of (ring.begin(), ring.end(), [] (auto p) { return std::isfinite (p.x) && std::isfinite (p.y); });
}
} // namespace

EarClipper::~EarClipper() = default;

//==============================================================================
void EarClipper::triangulate (const Polygon& polygon)
{
    indices.clear();
    vertexCount = 0;

    if (polygon.empty())
        return;

    int threshold = zOrderThreshold;
    size_t len = 0;

    // Counting stops once the threshold goes negative, so len covers only the rings read so far:
    // rings of 50 and 40 points give 80-50-40 = -10, len 90 and z-order on, while a first ring of
    // 100 points stops at len 100 whatever holes follow.
    for (size_t i = 0; threshold >= 0 && i < polygon.size(); ++i)
    {
        threshold -= static_cast<int> (polygon[i].size());
        len += polygon[i].size();
    }

    // With len 90 each pool block holds 135 nodes, and the minimum of one lets newNode always make
    // room.
    resetPool (std::max<size_t> (1, len * 3 / 2));
    indices.reserve (len + polygon[0].size());

    // Any infinite or NaN coordinate gives no triangles, but vertexCount still totals every point.
    if (! std::all_of (polygon.begin(), polygon.end(), allPointsFinite))
    {
        for (const auto& ring : polygon)
            vertexCount += ring.size();

        return;
    }

    Node* outer = buildRing (polygon[0], true);

    // A start whose prev and next coincide means fewer than three nodes, so there is no triangle.
    if (outer == nullptr || outer->prev == outer->next)
        return;

    if (polygon.size() > 1)
        outer = eliminateHoles (polygon, outer);

    useZOrder = threshold < 0;

    if (useZOrder)
        computeBounds (outer);

    clipEars (outer);
    // Frees every node at once, so no Node pointer outlives this call.
    resetPool (blockSize);
}

//==============================================================================
EarClipper::Node* EarClipper::newNode (uint32_t index, double x, double y)
{
    // Nodes are never freed one by one: unlinked nodes stay in their block until resetPool. Adding
    // a block moves only owning pointers, so node addresses stay valid.
    if (blocks.empty() || nextFree == blockSize)
    {
        blocks.push_back (std::make_unique<Node[]> (blockSize));
        nextFree = 0;
    }

    auto* node = &blocks.back()[nextFree++];
    node->index = index;
    node->x = x;
    node->y = y;
    return node;
}

EarClipper::Node* EarClipper::newNode (const Node& copyOf)
{
    return newNode (copyOf.index, copyOf.x, copyOf.y);
}

void EarClipper::resetPool (size_t newBlockSize)
{
    blocks.clear();
    blockSize = newBlockSize;
    nextFree = 0;
}

//==============================================================================
EarClipper::Node* EarClipper::buildRing (const Ring& ring, bool clockwise)
{
    const auto size = ring.size();
    double sum = 0;

    // Sums (xj - xi)(yi + yj) over every edge, and its sign gives the winding: the square
    // (0,0),(1,0),(1,1),(0,1) sums 0+0+0+2 = 2.
    for (size_t i = 0, j = size > 0 ? size - 1 : 0; i < size; j = i++)
        sum += (static_cast<double> (ring[j].x) - ring[i].x) * (static_cast<double> (ring[i].y) + ring[j].y);

    Node* last = nullptr;

    auto append = [&] (size_t i)
    {
        // The index is the point's input position plus the points of earlier rings, so walking the
        // ring backwards still refers to input order.
        auto* node = newNode (static_cast<uint32_t> (vertexCount + i), ring[i].x, ring[i].y);

        if (last == nullptr)
        {
            node->prev = node->next = node;
        }
        else
        {
            node->next = last->next;
            node->prev = last;
            last->next->prev = node;
            last->next = node;
        }

        last = node;
    };

    // Points are linked forward when the ring already has the requested winding and backward
    // otherwise, so outer rings and holes end up wound opposite ways.
    if (clockwise == (sum > 0))
        for (size_t i = 0; i < size; ++i)
            append (i);
    else
        for (size_t i = size; i-- > 0;)
            append (i);

    if (last != nullptr && equal (last, last->next))
    {
        unlink (last);
        last = last->next;
    }

    // vertexCount grows by the full input size, including a dropped closing point, so later rings
    // stay numbered by input position.
    vertexCount += size;
    return last;
}

EarClipper::Node* EarClipper::filter (Node* start, Node* end)
{
    if (end == nullptr)
        end = start;

    Node* p = start;
    bool again;

    do
    {
        again = false;

        // Steiner nodes stay; any other node equal to its successor or flat between its neighbours
        // is removed, and the scan steps back because the previous corner changed. end moves with
        // it, so the loop stops only after a full lap without removal.
        if (! p->steiner && (equal (p, p->next) || area (p->prev, p, p->next) == 0))
        {
            unlink (p);
            p = end = p->prev;

            if (p == p->next)
                break;

            again = true;
        }
        else
        {
            p = p->next;
        }
    } while (again || p != end);

    return end;
}

void EarClipper::computeBounds (Node* outer)
{
    minX = maxX = outer->x;
    minY = maxY = outer->y;

    for (auto* p = outer->next; p != outer; p = p->next)
    {
        minX = std::min (minX, p->x);
        minY = std::min (minY, p->y);
        maxX = std::max (maxX, p->x);
        maxY = std::max (maxY, p->y);
    }

    const auto extent = std::max (maxX - minX, maxY - minY);
    // The larger side is scaled to 0..32767 so coordinates fit 15 bits: an extent of 100 gives
    // 327.67, putting a point 50 right of minX at 16383. A zero extent gives 0, so every z is 0.
    inverseSize = extent != 0.0 ? 32767.0 / extent : 0.0;
}

//==============================================================================
EarClipper::Node* EarClipper::eliminateHoles (const Polygon& polygon, Node* outer)
{
    std::vector<Node*> queue;

    for (size_t i = 1; i < polygon.size(); ++i)
    {
        if (auto* ring = buildRing (polygon[i], false))
        {
            if (ring == ring->next)
                ring->steiner = true;

            queue.push_back (leftmost (ring));
        }
    }

    std::sort (queue.begin(), queue.end(), [] (const Node* a, const Node* b) { return a->x < b->x; });

    for (auto* hole : queue)
        outer = eliminateHole (hole, outer);

    return outer;
}

EarClipper::Node* EarClipper::eliminateHole (Node* hole, Node* outer)
{
    auto* bridge = findHoleBridge (hole, outer);

    // A hole with no outline edge to its left is left out of the result.
    if (bridge == nullptr)
        return outer;

    auto* bridgeReverse = splitRing (bridge, hole);
    filter (bridgeReverse, bridgeReverse->next);
    return filter (bridge, bridge->next);
}

EarClipper::Node* EarClipper::findHoleBridge (Node* hole, Node* outer)
{
    const auto hx = hole->x;
    const auto hy = hole->y;
    auto qx = -std::numeric_limits<double>::infinity();
    Node* m = nullptr;
    Node* p = outer;

    // The nearest outline edge crossed by a ray from the hole to the left.
    do
    {
        // Only edges with p.y >= hy >= next.y count, horizontal ones skipped; the crossing nearest
        // the hole without passing it wins, and m takes that edge's end with the smaller x.
        if (hy <= p->y && hy >= p->next->y && p->next->y != p->y)
        {
            const auto x = p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);

            if (x <= hx && x > qx)
            {
                qx = x;
                m = p->x < p->next->x ? p : p->next;

                if (x == hx)
                    return m;
            }
        }

        p = p->next;
    } while (p != outer);

    if (m == nullptr)
        return nullptr;

    // Prefer an outline node inside the triangle (hole, crossing, endpoint) that
    // makes the smallest angle with the ray.
    const auto* stop = m;
    const auto mx = m->x;
    const auto my = m->y;
    // The corner order swaps with whether the hole lies below m, keeping the orientation
    // pointInTriangle's sign test needs.
    const auto ax = hy < my ? hx : qx;
    const auto cx = hy < my ? qx : hx;
    auto tanMin = std::numeric_limits<double>::infinity();
    p = m;

    do
    {
        if (hx >= p->x && p->x >= mx && hx != p->x
            && pointInTriangle (ax, hy, mx, my, cx, hy, p->x, p->y))
        {
            const auto tanCur = std::abs (hy - p->y) / (hx - p->x);

            if (locallyInside (p, hole)
                && (tanCur < tanMin || (tanCur == tanMin && (p->x > m->x || sectorContainsSector (m, p)))))
            {
                m = p;
                tanMin = tanCur;
            }
        }

        p = p->next;
    } while (p != stop);

    return m;
}

//==============================================================================
void EarClipper::clipEars (Node* start)
{
    // Halves of a split ring wait here instead of recursing, so a large degenerate
    // ring cannot exhaust the stack; the first half is still finished first.
    std::vector<Node*> pending { start };

    while (! pending.empty())
    {
        Node* ear = pending.back();
        pending.pop_back();

        // Each ring gets up to three passes, each resuming where the last stopped; a pass returns
        // null once the ring is used up or split.
        for (int pass = 0; ear != nullptr && pass <= 2; ++pass)
            ear = clipPass (ear, pass, pending);
    }
}

EarClipper::Node* EarClipper::clipPass (Node* ear, int pass, std::vector<Node*>& pending)
{
    if (pass == 0 && useZOrder)
        indexCurve (ear);

    Node* stop = ear;

    while (ear->prev != ear->next)
    {
        auto* prev = ear->prev;
        auto* next = ear->next;

        if (useZOrder ? isEarHashed (ear) : isEar (ear))
        {
            indices.push_back (prev->index);
            indices.push_back (ear->index);
            indices.push_back (next->index);
            unlink (ear);
            // Clipping resumes two nodes on and stop moves there, so a pass ends only after a full
            // lap without a clip.
            ear = stop = next->next;
            continue;
        }

        ear = next;

        if (ear == stop)
        {
            // A lap without a clip moves on: pass 0 filters and retries, pass 1 also cures local
            // intersections, pass 2 splits the ring.
            if (pass == 0)
                return filter (ear);

            if (pass == 1)
                return cureLocalIntersections (filter (ear));

            splitAndClip (ear, pending);
            return nullptr;
        }
    }

    return nullptr;
}

bool EarClipper::isEar (Node* ear) const
{
    const auto* a = ear->prev;
    const auto* c = ear->next;

    // Only a corner with negative area can be an ear.
    if (area (a, ear, c) >= 0)
        return false;

    // Only a reflex node inside the triangle can block it, and the inclusive test counts nodes on
    // its edges too.
    for (auto* p = c->next; p != a; p = p->next)
        if (pointInTriangle (a, ear, c, p) && area (p->prev, p, p->next) >= 0)
            return false;

    return true;
}

bool EarClipper::isEarHashed (Node* ear) const
{
    const auto* a = ear->prev;
    const auto* c = ear->next;

    if (area (a, ear, c) >= 0)
        return false;

    // Every point in the triangle's bounding box has a z between the box corners' values, so the
    // z-sorted walks from ear stop outside that range in both directions.
    const auto minZ = zOrder (std::min ({ a->x, ear->x, c->x }), std::min ({ a->y, ear->y, c->y }));
    const auto maxZ = zOrder (std::max ({ a->x, ear->x, c->x }), std::max ({ a->y, ear->y, c->y }));

    auto blocks = [&] (const Node* p)
    {
        return p != a && p != c && pointInTriangle (a, ear, c, p) && area (p->prev, p, p->next) >= 0;
    };

    for (auto* p = ear->nextZ; p != nullptr && p->z <= maxZ; p = p->nextZ)
        if (blocks (p))
            return false;

    for (auto* p = ear->prevZ; p != nullptr && p->z >= minZ; p = p->prevZ)
        if (blocks (p))
            return false;

    return true;
}

EarClipper::Node* EarClipper::cureLocalIntersections (Node* start)
{
    Node* p = start;

    do
    {
        auto* a = p->prev;
        auto* b = p->next->next;

        // When edge a-p crosses edge p.next-b and a-b runs inside at both ends, the triangle a, p,
        // b is emitted and p and its successor are removed.
        if (! equal (a, b) && segmentsIntersect (a, p, p->next, b) && locallyInside (a, b) && locallyInside (b, a))
        {
            indices.push_back (a->index);
            indices.push_back (p->index);
            indices.push_back (b->index);
            unlink (p);
            unlink (p->next);
            p = start = b;
        }

        p = p->next;
    } while (p != start);

    return filter (p);
}

void EarClipper::splitAndClip (Node* start, std::vector<Node*>& pending)
{
    Node* a = start;

    do
    {
        for (auto* b = a->next->next; b != a->prev; b = b->next)
        {
            // Pairs sharing an index, such as bridge copies of one point, are skipped.
            if (a->index != b->index && isValidDiagonal (a, b))
            {
                auto* c = splitRing (a, b);
                a = filter (a, a->next);
                c = filter (c, c->next);
                // c is pushed first so a's half is clipped first; if no valid diagonal exists, the
                // ring's remaining area gets no triangles.
                pending.push_back (c);
                pending.push_back (a);
                return;
            }
        }

        a = a->next;
    } while (a != start);
}

EarClipper::Node* EarClipper::splitRing (Node* a, Node* b)
{
    // Splitting a→an…bp→b leaves a→b… back to a and builds a copy ring a2→an…bp→b2→a2, returning
    // b2, so both rings carry the diagonal through copies of a and b.
    auto* a2 = newNode (*a);
    auto* b2 = newNode (*b);
    auto* an = a->next;
    auto* bp = b->prev;

    a->next = b;
    b->prev = a;

    a2->next = an;
    an->prev = a2;

    b2->next = a2;
    a2->prev = b2;

    bp->next = b2;
    b2->prev = bp;

    return b2;
}

//==============================================================================
void EarClipper::indexCurve (Node* start)
{
    Node* p = start;

    do
    {
        if (p->z == 0)
            p->z = zOrder (p->x, p->y);

        p->prevZ = p->prev;
        p->nextZ = p->next;
        p = p->next;
    } while (p != start);

    // The z-list starts as the ring order, is opened into a linear list here and then sorted; the
    // head is not kept because ear tests walk from each ear.
    p->prevZ->nextZ = nullptr;
    p->prevZ = nullptr;

    sortByZ (p);
}

EarClipper::Node* EarClipper::sortByZ (Node* list)
{
    // Bottom-up merge sort of the z-list; equal keys keep their order.
    for (int inSize = 1;; inSize *= 2)
    {
        Node* p = list;
        Node* tail = nullptr;
        int merges = 0;
        list = nullptr;

        while (p != nullptr)
        {
            ++merges;
            Node* q = p;
            int pSize = 0;

            for (int i = 0; i < inSize && q != nullptr; ++i)
            {
                ++pSize;
                q = q->nextZ;
            }

            int qSize = inSize;

            while (pSize > 0 || (qSize > 0 && q != nullptr))
            {
                Node* e;

                if (pSize != 0 && (qSize == 0 || q == nullptr || p->z <= q->z))
                {
                    e = p;
                    p = p->nextZ;
                    --pSize;
                }
                else
                {
                    e = q;
                    q = q->nextZ;
                    --qSize;
                }

                if (tail != nullptr)
                    tail->nextZ = e;
                else
                    list = e;

                e->prevZ = tail;
                tail = e;
            }

            p = q;
        }

        tail->nextZ = nullptr;

        if (merges <= 1)
            return list;
    }
}

int32_t EarClipper::zOrder (double x, double y) const
{
    auto spread = [] (int32_t v)
    {
        v = (v | (v << 8)) & 0x00FF00FF;
        v = (v | (v << 4)) & 0x0F0F0F0F;
        v = (v | (v << 2)) & 0x33333333;
        v = (v | (v << 1)) & 0x55555555;
        return v;
    };

    const auto ix = spread (static_cast<int32_t> ((x - minX) * inverseSize));
    const auto iy = spread (static_cast<int32_t> ((y - minY) * inverseSize));
    // x bits take the even positions and y bits the odd ones: x = 3 spreads to 5, y = 1 to 1,
    // giving 5 | 2 = 7.
    return ix | (iy << 1);
}

//==============================================================================
double EarClipper::area (const Node* p, const Node* q, const Node* r)
{
    // Twice the signed area, with the sign flipped from the usual cross product: (0,0), (1,0),
    // (1,1), turning counterclockwise with y up, gives 0·0 - 1·1 = -1.
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}

bool EarClipper::equal (const Node* p, const Node* q)
{
    return p->x == q->x && p->y == q->y;
}

bool EarClipper::pointInTriangle (double ax, double ay, double bx, double by,
                                  double cx, double cy, double px, double py)
{
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py)
        && (ax - px) * (by - py) >= (bx - px) * (ay - py)
        && (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

bool EarClipper::pointInTriangle (const Node* a, const Node* b, const Node* c, const Node* p)
{
    return pointInTriangle (a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y);
}

bool EarClipper::segmentsIntersect (const Node* p1, const Node* q1, const Node* p2, const Node* q2)
{
    auto onSegment = [] (const Node* p, const Node* q, const Node* r)
    {
        return q->x <= std::max (p->x, r->x) && q->x >= std::min (p->x, r->x)
            && q->y <= std::max (p->y, r->y) && q->y >= std::min (p->y, r->y);
    };

    const auto o1 = sign (area (p1, q1, p2));
    const auto o2 = sign (area (p1, q1, q2));
    const auto o3 = sign (area (p2, q2, p1));
    const auto o4 = sign (area (p2, q2, q1));

    if (o1 != o2 && o3 != o4)
        return true;

    return (o1 == 0 && onSegment (p1, p2, q1))
        || (o2 == 0 && onSegment (p1, q2, q1))
        || (o3 == 0 && onSegment (p2, p1, q2))
        || (o4 == 0 && onSegment (p2, q1, q2));
}

bool EarClipper::intersectsRing (const Node* a, const Node* b)
{
    const Node* p = a;

    do
    {
        // Edges touching a point with the index of a or b, bridge copies included, are skipped, so
        // the diagonal's own adjacent edges never count.
        if (p->index != a->index && p->next->index != a->index
            && p->index != b->index && p->next->index != b->index
            && segmentsIntersect (p, p->next, a, b))
            return true;

        p = p->next;
    } while (p != a);

    return false;
}

bool EarClipper::locallyInside (const Node* a, const Node* b)
{
    // At a convex a, b must lie between a's neighbours; at a reflex a, b only has to avoid the
    // outer wedge.
    return area (a->prev, a, a->next) < 0
        ? area (a, b, a->next) >= 0 && area (a, a->prev, b) >= 0
        : area (a, b, a->prev) < 0 || area (a, a->next, b) < 0;
}

bool EarClipper::middleInside (const Node* a, const Node* b)
{
    const auto px = (a->x + b->x) * 0.5;
    const auto py = (a->y + b->y) * 0.5;
    const Node* p = a;
    bool inside = false;

    do
    {
        if ((p->y > py) != (p->next->y > py) && p->next->y != p->y
            && px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)
            inside = ! inside;

        p = p->next;
    } while (p != a);

    return inside;
}

bool EarClipper::isValidDiagonal (const Node* a, const Node* b)
{
    if (a->next->index == b->index || a->prev->index == b->index || intersectsRing (a, b))
        return false;

    const bool visible = locallyInside (a, b) && locallyInside (b, a) && middleInside (a, b)
                      && (area (a->prev, a, b->prev) != 0 || area (a, b->prev, b) != 0);

    const bool zeroLength = equal (a, b) && area (a->prev, a, a->next) > 0 && area (b->prev, b, b->next) > 0;

    return visible || zeroLength;
}

bool EarClipper::sectorContainsSector (const Node* m, const Node* p)
{
    return area (m->prev, m, p->prev) < 0 && area (p->next, m, m->next) < 0;
}

EarClipper::Node* EarClipper::leftmost (Node* start)
{
    Node* best = start;

    for (auto* p = start->next; p != start; p = p->next)
        if (p->x < best->x || (p->x == best->x && p->y < best->y))
            best = p;

    return best;
}

void EarClipper::unlink (Node* p)
{
    p->next->prev = p->prev;
    p->prev->next = p->next;

    if (p->prevZ != nullptr)
        p->prevZ->nextZ = p->nextZ;

    if (p->nextZ != nullptr)
        p->nextZ->prevZ = p->prevZ;
}
