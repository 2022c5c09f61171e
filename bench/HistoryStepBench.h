#pragma once

/** Deletes the window and controller the history benchmarks keep between runs; before
    the framework shuts down. */
void releaseHistoryScenes();
