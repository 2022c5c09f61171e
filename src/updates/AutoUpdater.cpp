#include "updates/AutoUpdater.h"

AutoUpdater::AutoUpdater() = default;
AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::check (bool) {}
