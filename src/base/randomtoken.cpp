#include "base/randomtoken.h"

#include <QRandomGenerator>

int randomToken()
{
    // The system generator is seeded once from the operating system; reseeding
    // from the clock on every call would hand out equal tokens within a tick.
    return static_cast<int>(QRandomGenerator::global()->bounded(5000000)) + 1;
}
