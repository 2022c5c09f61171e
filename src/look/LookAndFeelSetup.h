#pragma once

#include "OrvaneLookAndFeel.h"

#include <memory>

/** Makes a new OrvaneLookAndFeel the default look-and-feel of every component,
    with the dialog background colour set on it, and returns it. The caller
    keeps it alive for as long as components are drawn with it. */
std::unique_ptr<OrvaneLookAndFeel> installApplicationLookAndFeel();
