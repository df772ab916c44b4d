/*
 * Draws random numbers until one falls outside the list, within a fixed number of tries.
 */
#include "shared/utils/number_generate.h"

#include <stdexcept>

#include <QRandomGenerator>

#include "shared/exceptions/app_exception.h"

qint64 numberGenerate(const QList<qint64>& evitar, qint64 span, qint64 start)
{
    constexpr qint64 kMaxSpan = qint64{1} << 32;
    if (span < 1 || span > kMaxSpan) throw std::out_of_range("numberGenerate: span must be between 1 and 2^32");
    QRandomGenerator* random = QRandomGenerator::global();
    for (int tentativa = 0; tentativa < 500; ++tentativa) {
        // The upper bound is exclusive: start 5 and span 10 give 5 to 14.
        const qint64 n = random->bounded(start, start + span);
        if (!evitar.contains(n)) return n;
    }
    // Reached for certain when evitar covers the whole range.
    throw AppException(QStringLiteral("Não foi possível gerar um número."));
}
