#pragma once

#include "shared/stores/observable.h"

// The centralised-base state of this installation that the screens and the global state read.
class BaseCentralizadaStore {
public:
    Observable<bool> ativada{false};
};
