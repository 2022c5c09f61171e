#include "stage/TransformerManager.h"

TransformerManager::TransformerManager()
{
    setInterceptsMouseClicks (false, false);
}
