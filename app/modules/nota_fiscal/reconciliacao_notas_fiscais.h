#pragma once

#include <functional>

// The start-up pass over the notes a stopped process left undefined. Sending a note on this
// device waits for it, so no note is sent while its twin's fate is still being asked.
class ReconciliacaoNotasFiscais {
public:
    // Runs `trabalho` on a worker of its own, unless a run is under way; its failures are logged.
    static void iniciar(std::function<void()> trabalho);
    // Blocks until the run under way ended; at once when none is.
    static void aguardar();
};
