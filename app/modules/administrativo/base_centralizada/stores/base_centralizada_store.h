#pragma once

#include "shared/stores/observable.h"

// The centralised-base state of this installation, as far as the screens read it so far; the
// centralised-base module fills it and adds the device identity.
class BaseCentralizadaStore {
public:
    Observable<bool> ativada{false};
};
