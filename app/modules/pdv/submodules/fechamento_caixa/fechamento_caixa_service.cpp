/*
 * Runs a device's cash session from opening to closing. The repository supplies the stored
 * session, and the sources, asked in turn for the session's period, supply its operations. While
 * the session is open, its totals per form of payment are summed from those operations; once it is
 * closed, the stored totals are kept and only put in order. Opening and closing each write in one
 * transaction, after their checks. The clock, the stale-session reporter and the PDF exporter can
 * be replaced from outside, and each load resets the count of invalid amounts that closing later
 * logs.
 */
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "shared/reports/pdf/receipt/receipt_caixa.h"
#include "modules/coleta_dados/coleta_erros_util.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "shared/utils/export_utils.h"
#include "shared/utils/numero_externo.h"
#include "shared/utils/uuid_generator.h"

namespace {

// The analytics event of a stale open session; sent without waiting.
void relatarCaixaAbertoAnalytics(const FechamentoCaixaDto& aberto, const FechamentoCaixaDto& novo)
{
    ColetaErrosUtil::fechamentoCaixa(aberto, novo, Logger::currentStackTrace());
}

// An open session's period runs to 999 days from now, so post-dated movements already count.
constexpr qint64 kSegundosPeriodoAberto = 999LL * 24 * 60 * 60;

}  // namespace

// The base class and caixas_ share one repository: the base takes a copy of the pointer first,
// then the parameter is moved. An empty clock or reporter is replaced by a default here, so later
// calls need no test before using them.
FechamentoCaixaService::FechamentoCaixaService(std::shared_ptr<IFechamentoCaixaRepositoryLocal> repository,
                                               std::vector<std::shared_ptr<IFechamentoCaixaOperacao>> fontes, Relogio relogio,
                                               RelatorCaixaAberto relator)
    : BaseService<FechamentoCaixaDto>(repository), caixas_(std::move(repository)), fontes_(std::move(fontes)),
      agora_(relogio ? std::move(relogio) : Relogio([] { return QDateTime::currentDateTime(); })),
      relator_(relator ? std::move(relator) : RelatorCaixaAberto(relatarCaixaAbertoAnalytics))
{
}

std::shared_ptr<FechamentoCaixaService> FechamentoCaixaService::criar()
{
    // This order becomes the order of a loaded session's operations. The deposit repository has to
    // be among the sources, because abrirCaixa looks it up there to store the float.
    return std::make_shared<FechamentoCaixaService>(
        std::make_shared<FechamentoCaixaRepositoryLocal>(),
        std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{std::make_shared<SuprimentoRepositoryLocal>(),
                                                               std::make_shared<SangriaRepositoryLocal>(),
                                                               std::make_shared<VendaRepositoryLocal>()});
}

void FechamentoCaixaService::carregarOperacoes(FechamentoCaixaDto& sessao, const QString& idDispositivo,
                                               const std::optional<QDateTime>& fimAberta)
{
    // Without a valid opening time the period starts now, so earlier operations stay out.
    const QDateTime inicio = sessao.dataAbertura.isValid() ? sessao.dataAbertura : agora_();
    // A stored closing time wins over `fimAberta`, so a closed session always lists the same
    // period whatever the caller passes.
    const QDateTime fim = sessao.dataFechamento ? *sessao.dataFechamento
                          : fimAberta       ? *fimAberta
                                            : agora_().addSecs(kSegundosPeriodoAberto);
    // An empty device id means no device filter, so the operations of all devices are read.
    const std::optional<QString> dispositivo = idDispositivo.isEmpty() ? std::nullopt : std::optional<QString>(idDispositivo);
    // A session holds thousands of operations: they are moved along, never copied.
    std::vector<FechamentoCaixaOperacaoItem> encontradas;
    for (const auto& fonte : fontes_) {
        // The end of the period comes before its start in this call; both are QDateTime, so
        // swapping them would compile and find nothing.
        auto ops = fonte->getOperacoesByPeriod(fim, inicio, dispositivo);
        if (encontradas.empty()) encontradas = std::move(ops);
        else encontradas.insert(encontradas.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
    }
    // A row stored before amounts were bounded may hold infinity, or an amount past the keypads'
    // ceiling that a few more would sum to infinity: read as 0, so the totals stay numbers and
    // the session can still be closed.
    valoresInvalidos_ = 0;
    for (auto& op : encontradas)
        if (!NumeroExterno::dentroDoLimite(op.valor)) {
            // The operation stays in the list with value 0: amounts of 10, infinity and 5 total
            // 15, with one counted as invalid.
            op.valor = 0;
            ++valoresInvalidos_;
        }
    if (sessao.operacoes.empty()) sessao.operacoes = std::move(encontradas);
    else
        sessao.operacoes.insert(sessao.operacoes.end(), std::make_move_iterator(encontradas.begin()),
                                std::make_move_iterator(encontradas.end()));
}

void FechamentoCaixaService::ordenarFormas(FechamentoCaixaDto& sessao)
{
    // Stable, so entries of the same form keep the order in which they were read.
    std::stable_sort(sessao.fechamentoCaixaFormaPagamentos.begin(), sessao.fechamentoCaixaFormaPagamentos.end(),
                     [](const auto& a, const auto& b) {
                         return FormaPagamento::posicao(a.formaPagamento) < FormaPagamento::posicao(b.formaPagamento);
                     });
}

bool FechamentoCaixaService::temCaixaAberto(const QString& idDispositivo)
{
    // Asks the repository directly, since the test needs no operations or totals. No session at
    // all counts as closed.
    const auto sessao = caixas_->getCurrent(idDispositivo);
    return sessao && sessao->aberto();
}

void FechamentoCaixaService::validarCaixaAberto()
{
    // Tests this device's own register and throws when it is closed, so callers run it before they
    // write.
    if (!temCaixaAberto(BaseCentralizadaContext::idDispositivo()))
        throw AppException(QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
}

std::optional<FechamentoCaixaDto> FechamentoCaixaService::getCurrent(const QString& idDispositivo) { return carregarAtual(idDispositivo, std::nullopt); }

std::optional<FechamentoCaixaDto> FechamentoCaixaService::carregarAtual(const QString& idDispositivo, const std::optional<QDateTime>& fimAberta)
{
    auto sessao = caixas_->getCurrent(idDispositivo);
    if (!sessao) return std::nullopt;
    // carregarOperacoes appends, so anything already in the list would be counted twice.
    sessao->operacoes.clear();
    // The totals come from this session's own operations only.
    carregarOperacoes(*sessao, idDispositivo, fimAberta);
    if (sessao->aberto()) {
        // One pass over the operations; each form's sum keeps their order.
        std::array<double, FormaPagamento::kTodas.size()> somas{};
        // Withdrawals carry negative values and movements count as cash, so a float of 100, a cash
        // sale of 50 and a withdrawal of -30 leave 120 in cash. The comparison keeps a form that
        // is not the one at its position out of another form's sum.
        for (const auto& op : sessao->operacoes)
            if (const auto i = static_cast<size_t>(FormaPagamento::posicao(op.formaPagamento));
                FormaPagamento::kTodas[i] == op.formaPagamento)
                somas[i] += op.valor;
        // Every form in kTodas gets a total, also one without operations, which shows 0 and is
        // stored as such when the session closes.
        for (size_t i = 0; i < FormaPagamento::kTodas.size(); ++i) {
            FechamentoCaixaFormaPagamentoDto total;
            total.formaPagamento = FormaPagamento::kTodas[i];
            total.idDispositivo = idDispositivo;
            total.valor += somas[i];
            sessao->fechamentoCaixaFormaPagamentos.push_back(total);
        }
    }
    ordenarFormas(*sessao);
    return sessao;
}

std::optional<FechamentoCaixaDto> FechamentoCaixaService::getPrevious(const QString& id, const QString& idDispositivo)
{
    // The neighbour's totals are those the repository returns. Unlike carregarAtual, nothing is
    // summed here, even if the session is still open.
    auto sessao = caixas_->getPrevious(id, idDispositivo);
    if (!sessao) return std::nullopt;
    ordenarFormas(*sessao);
    carregarOperacoes(*sessao, idDispositivo);
    return sessao;
}

std::optional<FechamentoCaixaDto> FechamentoCaixaService::getNext(const QString& id, const QString& idDispositivo)
{
    auto sessao = caixas_->getNext(id, idDispositivo);
    if (!sessao) return std::nullopt;
    ordenarFormas(*sessao);
    carregarOperacoes(*sessao, idDispositivo);
    return sessao;
}

bool FechamentoCaixaService::getPostDated(const QString& idDispositivo)
{
    const QDateTime inicio = agora_();
    const QDateTime fim(QDate(2099, 12, 31), QTime(23, 59));
    const std::optional<QString> dispositivo = idDispositivo.isEmpty() ? std::nullopt : std::optional<QString>(idDispositivo);
    // Stops at the first source with an operation dated from now on, so later sources are not
    // read.
    for (const auto& fonte : fontes_)
        if (!fonte->getOperacoesByPeriod(fim, inicio, dispositivo).empty()) return true;
    return false;
}

FechamentoCaixaDto FechamentoCaixaService::abrirCaixa(const QString& idDispositivo, double valorAbertura,
                                                      const QDateTime& dataAbertura)
{
    // Refused before anything is reported or written, so a device does not get a second session
    // over an open one.
    if (const auto atual = getCurrent(idDispositivo); atual && atual->aberto())
        throw AppException(QStringLiteral("Já existe um caixa aberto."));

    FechamentoCaixaDto sessao;
    sessao.base.id = UuidGenerator::v1();
    // The opening time is the caller's, while the float is stamped by agora_(). It must not be
    // later than that clock, or the float would fall before the session's period.
    sessao.dataAbertura = dataAbertura;
    sessao.idDispositivo = idDispositivo;

    SuprimentoDto suprimento;
    suprimento.base.id = UuidGenerator::v1();
    suprimento.valor = valorAbertura;
    suprimento.idDispositivo = idDispositivo;
    // Stamped by the service's clock, so the float falls in the session it opens.
    suprimento.base.dataHoraCriado = agora_();

    // Reporting is secondary: a standard exception from the lookup or the reporter is logged and
    // the opening goes on.
    try {
        if (const auto aberto = caixas_->getCaixaAberto(idDispositivo)) relator_(*aberto, sessao);
    } catch (const std::exception& e) {
        Logger::saveLogFile(QString::fromUtf8(e.what()), QString(), true);
    }

    // The float must be saved through the deposit repository, which is recognised among the
    // sources by its interface.
    std::shared_ptr<ISuprimentoRepositoryLocal> suprimentos;
    for (const auto& fonte : fontes_)
        if (auto s = std::dynamic_pointer_cast<ISuprimentoRepositoryLocal>(fonte)) {
            suprimentos = s;
            break;
        }

    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // No remote hook of its own: the synchronisation triggers queue the row. Written through the
    // repository so the rollback's restore points at `sessao`, which outlives the transaction.
    caixas_->saveInTransaction(sessao, txn, BaseCentralizadaContext::ativada());
    if (!suprimentos) throw AppException(QStringLiteral("Não foi possível abrir o caixa.\nErro: Suprimento repository não encontrado."));
    // An opening amount of zero or less stores no deposit. Otherwise session and float are
    // committed together.
    if (valorAbertura > 0) suprimentos->saveInTransaction(suprimento, txn);
    txn.commit();
    return sessao;
}

FechamentoCaixaDto FechamentoCaixaService::fecharCaixa(const QString& idDispositivo)
{
    // The closing instant is taken first and the totals are those of the period up to it, the
    // period the closed session lists afterwards: an operation of that very millisecond or later
    // belongs to the next session.
    const QDateTime agora = agora_();
    auto sessao = carregarAtual(idDispositivo, agora);
    if (!sessao) throw AppException(QStringLiteral("Não foi possível busca informações do caixa."));
    const QString este = BaseCentralizadaContext::idDispositivo();
    if (sessao->idDispositivo != este) throw AppException(QStringLiteral("Não é possível fechar o caixa de outro dispositivo."));
    // A closed session keeps its closing time and its stored totals; closing it again would
    // overwrite the one and add a second set of the other.
    if (!sessao->aberto()) throw AppException(QStringLiteral("O caixa já está fechado."));
    // Equal instants pass; only an opening later than the closing instant is refused.
    if (sessao->dataAbertura > agora) throw AppException(QStringLiteral("A data de fechamento é anterior a de abertura."));

    // Last check before the totals become permanent, as a closed session is not summed again.
    for (const auto& total : sessao->fechamentoCaixaFormaPagamentos)
        if (!std::isfinite(total.valor))
            throw AppException(QStringLiteral("Os totais do caixa não são números válidos. O caixa não foi fechado."));
    // The copy carries the totals just summed, and the update receives them together with the
    // closing time.
    FechamentoCaixaDto fechado = *sessao;
    fechado.dataFechamento = agora;
    fechado.idDispositivo = este;
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    caixas_->updateInTransaction(fechado, txn, BaseCentralizadaContext::ativada());
    txn.commit();
    // Logged only after the commit, so a refused closing leaves no such entry. The count comes
    // from the load above.
    if (valoresInvalidos_ > 0)
        Logger::saveLogFile(QStringLiteral("Caixa fechado com %1 operação(ões) de valor inválido, contadas como zero.").arg(valoresInvalidos_),
                            QString(), true);
    return fechado;
}

// abrirCaixa does not call this: it only reports one stale session, so closing them takes this
// separate call.
void FechamentoCaixaService::verificarCaixasAbertos(const QString& idDispositivo) { caixas_->verificarCaixasAbertos(idDispositivo); }

TotaisCaixaAtual FechamentoCaixaService::getTotaisCaixaAtual() { return caixas_->getTotaisCaixaAtual(); }

QString FechamentoCaixaService::gerarRelatorioFechamento(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao,
                                                         const QString& nomeDispositivo)
{
    Receipt::Ambiente ambiente;
    ambiente.pasta = pastaRelatorios_;
    return ReceiptFechamentoCaixa(empresa, sessao, nomeDispositivo, std::move(ambiente)).generate();
}

// The path is taken by value because the coroutine may be suspended while the user is asked, after
// a caller's string is gone.
QCoro::Task<void> FechamentoCaixaService::exportarRelatorioFechamento(QString arquivo)
{
    // A set exporter replaces the default one entirely, and the task ends without waiting.
    if (exportador_) {
        exportador_(arquivo, QStringLiteral("Fechamento de caixa"));
        co_return;
    }
    QCoro::Task<void> exportando = PdfUtils::exportar(arquivo, QStringLiteral("Fechamento de caixa"));
    co_await std::move(exportando);
}
