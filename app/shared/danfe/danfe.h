#pragma once

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroFwd>

#include "shared/danfe/danfe_dados.h"

// One DANFE request over a parsed document: "55" draws the A4 form, "65" the NFC-e, any other
// model fails with "Modelo não implementado.". Never reads the database and keeps no state.
class Danfe : public DanfeDados {
public:
    // Writes "NFe<key>-via-consumidor.pdf" in the temporary folder, over any file of that name,
    // and returns its path. The document is laid out and saved whole first and reaches its name
    // by a rename, so a failure leaves no file behind.
    QCoro::Task<QString> generate() const;

    // The whole document, laid out in two passes (pages first, so "PÁGINA 1 de N" is final).
    QByteArray pdf() const;
    // The file name; throws AppException unless the access key is 44 digits.
    QString nomeArquivo() const;
};
