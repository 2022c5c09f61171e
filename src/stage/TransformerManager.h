#pragma once

#include "stage/TransformableComponent.h"

/** The frame around the stage selection. Its shape and placement are those of
    the selection; it never takes mouse clicks itself. */
class TransformerManager : public TransformableComponent
{
public:
    TransformerManager();
    ~TransformerManager() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformerManager)
};
