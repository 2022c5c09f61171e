/*
 * Starts the program through the framework's entry-point macro with QuillmereApplication.
 */
#include "app/QuillmereApplication.h"

START_JUCE_APPLICATION (QuillmereApplication)
