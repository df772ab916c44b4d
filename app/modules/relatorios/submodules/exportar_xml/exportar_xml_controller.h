#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ExportarXmlService;
class SharePlugin;
struct ShareServices;

// What the export asks of its page: the confirmation of an incomplete archive.
class IExportarXmlUi {
public:
    virtual ~IExportarXmlUi() = default;
    // "Atenção" with `texto` and "CONTINUAR"; true when confirmed.
    virtual QCoro::Task<bool> confirmarIncompleto(QString texto) = 0;
};

// The state of "Exportar XML das notas fiscais": the chosen period and the export.
class ExportarXmlController {
public:
    ExportarXmlController(std::shared_ptr<ExportarXmlService> service, SharePlugin& share, ShareServices& services);

    Observable<std::optional<QDate>> dataInicial;
    Observable<std::optional<QDate>> dataFinal;
    void setDataInicial(std::optional<QDate> data);
    void setDataFinal(std::optional<QDate> data);

    // The archive is made on a worker; the questions and the share are awaited here. Failures
    // reach the caller as AppException.
    QCoro::Task<void> exportar(IExportarXmlUi& ui);

    // "Documentos_fiscais_de_01-03-2024_a_31-03-2024".
    static QString nomeArquivo(QDate inicial, QDate final);
    // The archive renamed in its folder to `nome` + ".zip", replacing a file of that name.
    static QString renomear(const QString& arquivo, const QString& nome);

private:
    std::shared_ptr<ExportarXmlService> service_;
    SharePlugin& share_;
    ShareServices& services_;
};
