#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class IRegistroPAFNFCeService;
class IUsoMenuFiscal;

// The choices of "Saídas identificadas pelo CPF/CNPJ": month, year and, optionally, one buyer's
// CPF or CNPJ as typed (the query keeps its digits).
class VendasIdentificadasPeloCpfCnpjPAFNFCeController {
public:
    VendasIdentificadasPeloCpfCnpjPAFNFCeController(std::shared_ptr<IRegistroPAFNFCeService> service, std::shared_ptr<IUsoMenuFiscal> uso);

    Observable<std::optional<int>> mes;
    Observable<std::optional<int>> ano;
    Observable<QString> cpfCnpj;

    void setMes(std::optional<int> v) { mes = v; }
    void setAno(std::optional<int> v) { ano = v; }
    void setCpfCnpj(const QString& v) { cpfCnpj = v; }
    // "Mês não informado", "Ano não informado"; otherwise the text file and its signed XML.
    QCoro::Task<QStringList> gerarArquivosVendasIdentificadasPeloCpfCnpj();
    QString toString() const;

    // The first day of the month before the one of `hoje`.
    static QDate mesPassado(const QDate& hoje);

private:
    std::shared_ptr<IRegistroPAFNFCeService> service_;
    std::shared_ptr<IUsoMenuFiscal> uso_;
};
