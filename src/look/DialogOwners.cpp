#include "DialogOwners.h"

#include "DialogManager.h"
#include "ProgressDialogComponent.h"

namespace DialogOwners
{
namespace
{
class Emptier : private juce::DeletedAtShutdown
{
public:
    ~Emptier() override
    {
        ProgressDialogComponent::current.reset();
        DialogManager::deleteInstance();
        registered = nullptr;
    }

    static inline Emptier* registered = nullptr;
};
}

void emptyAtShutdown()
{
    // Shut-down deletes the latest registered first; the desktop must come
    // earlier so that it still exists when the dialogs leave it.
    juce::Desktop::getInstance();

    if (Emptier::registered == nullptr)
        Emptier::registered = new Emptier();
}
}
