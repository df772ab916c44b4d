#pragma once

#include <QList>

// A random integer in [start, start + span) that is not in `evitar`. The span must be between 1
// and 2^32 (std::out_of_range otherwise). After 500 draws that all hit the list it fails with
// "Não foi possível gerar um número.".
qint64 numberGenerate(const QList<qint64>& evitar, qint64 span, qint64 start);
