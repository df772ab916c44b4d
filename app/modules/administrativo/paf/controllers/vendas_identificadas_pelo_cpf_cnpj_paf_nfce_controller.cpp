/*
 * Turns the chosen month, year and optional buyer document into one service call that yields the
 * list of generated files. The usage event goes out first, so a choice rejected for lack of month
 * or year is still recorded but never reaches the service.
 */
#include "modules/administrativo/paf/controllers/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_controller.h"

#include <QDate>

#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"
#include "shared/exceptions/app_exception.h"

VendasIdentificadasPeloCpfCnpjPAFNFCeController::VendasIdentificadasPeloCpfCnpjPAFNFCeController(
    std::shared_ptr<IRegistroPAFNFCeService> service, std::shared_ptr<IUsoMenuFiscal> uso)
    : service_(std::move(service)), uso_(std::move(uso))
{
}

QDate VendasIdentificadasPeloCpfCnpjPAFNFCeController::mesPassado(const QDate& hoje)
{
    // Stepping back from day 1 avoids impossible dates: 31 March 2024 becomes 1 March, then 29
    // February, then 1 February. January rolls into December of the year before.
    const QDate primeiroDiaDoMes(hoje.year(), hoje.month(), 1);
    const QDate anterior = primeiroDiaDoMes.addDays(-1);
    return QDate(anterior.year(), anterior.month(), 1);
}

QCoro::Task<QStringList> VendasIdentificadasPeloCpfCnpjPAFNFCeController::gerarArquivosVendasIdentificadasPeloCpfCnpj()
{
    if (uso_) uso_->menuFiscalPAFNFCe(QStringLiteral("Saídas identificadas pelo CPF/CNPJ"));
    if (!mes.peek()) throw AppException(QStringLiteral("Mês não informado"));
    if (!ano.peek()) throw AppException(QStringLiteral("Ano não informado"));
    // Both optionals were checked above, so dereferencing them is valid here; an empty cpfCnpj is
    // passed on unchanged.
    QCoro::Task<QStringList> gerando = service_->getArquivosVendasIdentificadasPeloCpfCnpjPAFNFCe(*ano.peek(), cpfCnpj.peek(), *mes.peek());
    co_return co_await std::move(gerando);
}

QString VendasIdentificadasPeloCpfCnpjPAFNFCeController::toString() const
{
    const auto numero = [](const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    return QStringLiteral("_VendasIdentificadasPeloCpfCnpjPAFNFCeControllerBase.mes: %1\n"
                          "_VendasIdentificadasPeloCpfCnpjPAFNFCeControllerBase.ano: %2\n"
                          "_VendasIdentificadasPeloCpfCnpjPAFNFCeControllerBase.cpfCnpj: %3\n")
        .arg(numero(mes.peek()), numero(ano.peek()), cpfCnpj.peek());
}
