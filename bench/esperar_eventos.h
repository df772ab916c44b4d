#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// Runs this thread's event loop until `pronto()` holds, sleeping between events as the
// application's own loop does. processEvents(flags, ms) would not do: it drops
// WaitForMoreEvents and spins, taking a core from the worker being measured.
template <typename F>
void esperarEventos(F pronto)
{
    QTimer despertador;  // wakes the wait even when the end posts no event of its own
    despertador.start(5);
    while (!pronto()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
