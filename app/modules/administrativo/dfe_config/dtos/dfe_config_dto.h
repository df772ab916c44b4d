#pragma once

#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"
#include "shared/exceptions/app_exception.h"

// The one row of DF-e query state: where the next distribution query starts and when it may run.
struct DfeConfigDto {
    BaseDtoFields base;
    qint64 ultNSU = 0;
    qint64 maxNSU = 0;
    QDateTime dataHoraProximaConsulta;

    // A new id, no times, both NSUs 0, next query now.
    static DfeConfigDto novo();
    // The service refuses callers that ask too often: one hour between queries.
    void adicionarMinutosProximaConsulta();
    void adicionarMinutosProximaConsulta(const QDateTime& agora);
    // Strictly after the next allowed time.
    bool podeConsultar() const;
    bool podeConsultar(const QDateTime& agora) const;
};

// A distribution query ended by the service with an error.
class DFeError : public AppException {
public:
    DFeError(QString message, QString details);
    QString details() const { return details_; }
    // "DFeError: <message>\n<details>"
    QString toString() const;

private:
    QString details_;
};
