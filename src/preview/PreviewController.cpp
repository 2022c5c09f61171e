#include "preview/PreviewController.h"

PreviewController::~PreviewController() = default;

void PreviewController::updatePreview()
{
    if (previewChanged)
        previewChanged();
}
