#pragma once

#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/release_notes/release_note.h"

// The history page's store: it holds nothing observable, it only fetches.
class ReleaseNotesController {
public:
    static inline const QString kPath = QStringLiteral("api/Item/historico/1");

    // The notes of every version, in the service's order. Any failure (other status, no
    // connection, an unreadable note) gives an empty list: the page shows its empty state.
    QCoro::Task<std::vector<ReleaseNote>> fetch();
    // The same, blocking; for worker threads.
    static std::vector<ReleaseNote> buscarHistorico();
};
