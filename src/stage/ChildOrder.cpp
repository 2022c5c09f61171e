#include "stage/ChildOrder.h"

#include <algorithm>
#include <unordered_map>

namespace
{
/** Marks the longest run of entries, taken in order, whose values rise: the
    children that can stay where they are while the others move around them. */
std::vector<bool> longestRisingRun (const std::vector<int>& values)
{
    const auto n = values.size();
    std::vector<size_t> tails, previous (n, n);

    for (size_t i = 0; i < n; ++i)
    {
        auto at = std::lower_bound (tails.begin(), tails.end(), values[i],
                                    [&values] (size_t t, int v) { return values[t] < v; });

        if (at != tails.begin())
            previous[i] = *(at - 1);

        if (at == tails.end())
            tails.push_back (i);
        else
            *at = i;
    }

    std::vector<bool> kept (n, false);
    for (auto i = tails.empty() ? n : tails.back(); i < n; i = previous[i])
        kept[i] = true;

    return kept;
}
} // namespace

ChildOrder::ChildOrder (juce::Component& p) : parent (p)
{
    for (auto* child : parent.getChildren())
        order.push_back (child);
}

bool ChildOrder::take (juce::Component& child)
{
    auto at = std::find (order.begin(), order.end(), &child);

    if (at == order.end())
        return false;

    order.erase (at);
    return true;
}

void ChildOrder::toBack (juce::Component& child)
{
    if (take (child))
        order.insert (order.begin(), &child);
}

void ChildOrder::toFront (juce::Component& child)
{
    if (take (child))
        order.push_back (&child);
}

void ChildOrder::apply()
{
    std::unordered_map<juce::Component*, int> current;
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
        current[parent.getChildComponent (i)] = i;

    // Children that came or went since the plan was made are left alone.
    std::vector<juce::Component*> planned;
    std::vector<int> indices;

    for (auto* child : order)
    {
        if (auto found = current.find (child); found != current.end())
        {
            planned.push_back (child);
            indices.push_back (found->second);
        }
    }

    const auto kept = longestRisingRun (indices);

    // From the front back: each child that moves goes just behind its successor,
    // which already stands where the plan wants it.
    juce::Component* successor = nullptr;

    for (auto i = planned.size(); i-- > 0;)
    {
        auto* child = planned[i];

        if (! kept[i])
        {
            if (successor == nullptr)
                child->toFront (false);
            else
                child->toBehind (successor);
        }

        successor = child;
    }
}
