#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstdint>
#include <memory>
#include <vector>

/** Cuts a polygon (ring 0 the outline, further rings holes) into triangles by ear
    slicing over a linked ring, with z-order hashing above 80 points, hole bridging
    and three fallback passes. One instance per polygon: call triangulate, then
    read indices (three per triangle, counting the points of all rings in input
    order). What cannot be cut stays without triangles. */
class EarClipper
{
public:
    using Ring = std::vector<juce::Point<float>>;
    using Polygon = std::vector<Ring>;

    EarClipper() = default;
    ~EarClipper();

    void triangulate (const Polygon& polygon);

    std::vector<uint32_t> indices;
    size_t vertexCount = 0;

private:
    struct Node
    {
        uint32_t index = 0;
        double x = 0, y = 0;
        Node* prev = nullptr;
        Node* next = nullptr;
        int32_t z = 0;
        Node* prevZ = nullptr;
        Node* nextZ = nullptr;
        bool steiner = false;
    };

    Node* newNode (uint32_t index, double x, double y);
    Node* newNode (const Node& copyOf);
    void resetPool (size_t newBlockSize);

    Node* buildRing (const Ring& ring, bool clockwise);
    Node* filter (Node* start, Node* end = nullptr);
    Node* eliminateHoles (const Polygon& polygon, Node* outer);
    Node* eliminateHole (Node* hole, Node* outer);
    Node* findHoleBridge (Node* hole, Node* outer);
    void computeBounds (Node* outer);

    void clipEars (Node* ear);
    Node* clipPass (Node* ear, int pass, std::vector<Node*>& pending);
    bool isEar (Node* ear) const;
    bool isEarHashed (Node* ear) const;
    Node* cureLocalIntersections (Node* start);
    void splitAndClip (Node* start, std::vector<Node*>& pending);
    Node* splitRing (Node* a, Node* b);

    void indexCurve (Node* start);
    static Node* sortByZ (Node* list);
    int32_t zOrder (double x, double y) const;

    static double area (const Node* p, const Node* q, const Node* r);
    static bool equal (const Node* p, const Node* q);
    static bool pointInTriangle (double ax, double ay, double bx, double by,
                                 double cx, double cy, double px, double py);
    static bool pointInTriangle (const Node* a, const Node* b, const Node* c, const Node* p);
    static bool segmentsIntersect (const Node* p1, const Node* q1, const Node* p2, const Node* q2);
    static bool intersectsRing (const Node* a, const Node* b);
    static bool locallyInside (const Node* a, const Node* b);
    static bool middleInside (const Node* a, const Node* b);
    static bool isValidDiagonal (const Node* a, const Node* b);
    static bool sectorContainsSector (const Node* m, const Node* p);
    static Node* leftmost (Node* start);
    static void unlink (Node* p);

    bool useZOrder = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double inverseSize = 0;

    std::vector<std::unique_ptr<Node[]>> blocks;
    size_t blockSize = 1;
    size_t nextFree = 0;
};
