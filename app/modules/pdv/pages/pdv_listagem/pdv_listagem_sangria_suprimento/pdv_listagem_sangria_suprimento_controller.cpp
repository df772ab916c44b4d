/*
 * Searches cash withdrawals and supplies, totals them, checks and performs their cancellation, and
 * exports the list as a report. filtrar reads both kinds on a worker through lerMovimentos, then
 * publishes rows, sums and counts together and remembers the filters that filtros later prints.
 * Searches are numbered, so a slow one that was overtaken publishes nothing. Cancelling takes two
 * calls, validarExclusao to refuse with an exception and then excluir to carry it out; the receipt
 * and the cash drawer are separate steps.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_enums.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/services/logger.h"
#include "shared/reports/report_store.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/ordenar_por_chave.h"
#include "utilvano/utils/local_time.h"

namespace TipoOperacoesFiltradas {
QString descricao(EnumTipoOperacoesFiltradas tipo)
{
    switch (tipo) {
    case EnumTipoOperacoesFiltradas::sangrias: return QStringLiteral("Sangrias");
    case EnumTipoOperacoesFiltradas::suprimentos: return QStringLiteral("Suprimentos");
    case EnumTipoOperacoesFiltradas::qualquer: return QStringLiteral("Sangrias e Suprimentos");
    }
    // Reached only by a value outside the enumerators, which gives an empty text.
    return {};
}
std::optional<EnumTipoOperacoesFiltradas> getByValue(int value)
{
    // The range test comes before the cast, so a number such as 3 gives no value instead of an
    // enumerator that no switch handles.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<EnumTipoOperacoesFiltradas>(value);
}
}  // namespace TipoOperacoesFiltradas

namespace StatusOperacoesFiltradas {
std::optional<EnumStatusOperacoesFiltradas> getByValue(int value)
{
    // Each number is mapped by name, so this does not depend on the order in which the enumerators
    // are declared.
    switch (value) {
    case 0: return EnumStatusOperacoesFiltradas::concluidas;
    case 1: return EnumStatusOperacoesFiltradas::canceladas;
    case 2: return EnumStatusOperacoesFiltradas::qualquer;
    default: return std::nullopt;
    }
}
}  // namespace StatusOperacoesFiltradas

namespace MovimentoCaixaDisplay {
bool sangria(const MovimentoCaixa& m) { return std::holds_alternative<SangriaDto>(m); }
const MovimentoCaixaDto& dados(const MovimentoCaixa& m)
{
    // The written return type matters: both alternatives are returned as a reference to their
    // common base. The reference points into the variant, so it is valid only while the variant
    // lives and keeps the same alternative.
    return std::visit([](const auto& d) -> const MovimentoCaixaDto& { return d; }, m);
}
MovimentoCaixaDto& dados(MovimentoCaixa& m)
{
    return std::visit([](auto& d) -> MovimentoCaixaDto& { return d; }, m);
}
QString tipo(const MovimentoCaixa& m) { return sangria(m) ? QStringLiteral("Sangria") : QStringLiteral("Suprimento"); }
QString palavra(const MovimentoCaixa& m) { return sangria(m) ? QStringLiteral("sangria") : QStringLiteral("suprimento"); }
// The article has to agree in gender with the noun, so it is stored with it for the refusal
// messages.
QString comArtigo(const MovimentoCaixa& m) { return sangria(m) ? QStringLiteral("uma sangria") : QStringLiteral("um suprimento"); }
}  // namespace MovimentoCaixaDisplay

namespace {
// Text made only of spaces counts as not filled in, the same as no text.
bool preenchidoMovimentoCaixa(const std::optional<QString>& texto) { return texto && !texto->trimmed().isEmpty(); }

// What one search read: the rows in the list's order and each kind's sum in its table's order.
struct MovimentosLidos {
    std::vector<MovimentoCaixa> linhas;
    // How many of the rows are withdrawals; the rest are supplies. It is kept because the two
    // kinds are mixed once the rows are sorted.
    size_t sangrias = 0;
    double somaSangrias = 0, somaSuprimentos = 0;
};

// What the cancellation checks use of the device's current session.
struct CaixaAtual {
    QDateTime abertura;
    bool aberto = false;
    double total = 0;
};

// Both kinds, newest first; run on the worker.
MovimentosLidos lerMovimentos(const SangriaService& sangriasServico, const SuprimentoService& suprimentosServico,
                              const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                              const std::optional<QString>& idDispositivo, const std::optional<QString>& idOperador,
                              EnumStatusOperacoesFiltradas status, EnumTipoOperacoesFiltradas tipo, size_t reserva)
{
    MovimentosLidos out;
    std::vector<MovimentoCaixa>& lidas = out.linhas;
    lidas.reserve(reserva);
    // Both kinds straight into the one list, withdrawals first.
    if (tipo != EnumTipoOperacoesFiltradas::suprimentos) sangriasServico.getByDate(inicio, fim, idDispositivo, idOperador, status, lidas);
    // The border between the kinds: rows below this index are withdrawals. It is 0 when only
    // supplies were asked for, and equals n when only withdrawals were.
    const size_t sangrias = lidas.size();
    if (tipo != EnumTipoOperacoesFiltradas::sangrias) suprimentosServico.getByDate(inicio, fim, idDispositivo, idOperador, status, lidas);
    const size_t n = lidas.size();
    // Newest first, undated last, ties in reading order; the order is found over one time key
    // per row (the index breaks ties: any sort of the pairs gives that one order) and the rows
    // are then moved into their places. The key is the instant of the zoned creation time,
    // found from the wall clock without building it.
    double somaSangrias = 0, somaSuprimentos = 0;
    // Negating the time makes an ascending sort put the newest first. Withdrawals at 1000 and
    // 3000, a supply at 2000 and an undated supply give (-1000,0), (-3000,1), (-2000,2) and
    // (max,3), which sort to the rows 1, 2, 0, 3.
    std::vector<std::pair<qint64, size_t>> ordem;
    ordem.reserve(n);
    {
        const LocalTime::ZoneScope zona;
        // The sums are taken in this pass because comparing the index with the border tells the
        // kind only while the rows are still in reading order.
        for (size_t i = 0; i < n; ++i) {
            const MovimentoCaixaDto& d = MovimentoCaixaDisplay::dados(lidas[i]);
            (i < sangrias ? somaSangrias : somaSuprimentos) += d.valor;
            const std::optional<qint64> quando = d.msecsCriado();
            ordem.emplace_back(quando ? -*quando : std::numeric_limits<qint64>::max(), i);
        }
    }
    // Each table comes back in its own order, mostly that of creation: a kind already in order
    // (either way) is taken as it is, and the two are merged.
    auto ordenar = [](auto de, auto ate) {
        // A table read oldest first gives descending keys, and reversing them is enough. Ties
        // defeat the reversal: times 1000, 1000, 2000 reverse to the indexes 2, 1, 0, where the
        // equal keys have their indexes the wrong way round, so the full sort runs.
        if (std::is_sorted(de, ate)) return;
        std::reverse(de, ate);
        if (!std::is_sorted(de, ate)) std::sort(de, ate);
    };
    const auto meio = ordem.begin() + static_cast<std::ptrdiff_t>(sangrias);
    ordenar(ordem.begin(), meio);
    ordenar(meio, ordem.end());
    // The merge requires both halves to be sorted already, which the two calls above ensure; an
    // empty half is fine.
    std::inplace_merge(ordem.begin(), meio, ordem.end());
    // For final place k, the second value of the pair is the index at which that row was read.
    moverParaPosicoes(lidas, [&ordem](size_t k) -> size_t& { return ordem[k].second; });
    // The reservation follows the previous list. After 100,000 rows, a narrow filter that finds 10
    // would otherwise keep room for all of them.
    if (lidas.size() < lidas.capacity() / 2) lidas.shrink_to_fit();
    out.sangrias = sangrias;
    out.somaSangrias = somaSangrias;
    out.somaSuprimentos = somaSuprimentos;
    return out;
}
}  // namespace

PdvListagemSangriaSuprimentoController::PdvListagemSangriaSuprimentoController(Servicos servicos)
    : s_(std::move(servicos)), valorTotalOperacoes_([this] {
          // Reading the version ties the total to filtrar, which raises it with each published
          // search, so the total is recomputed even when the selected kind stays the same.
          versao_();
          // With 50 in withdrawals and 120 in supplies the total is 50, 120 or 170 according to
          // the selected kind. The amounts are added, not set against each other.
          switch (filtroAtual()) {
          case EnumTipoOperacoesFiltradas::sangrias: return valorTotalSangrias();
          case EnumTipoOperacoesFiltradas::suprimentos: return valorTotalSuprimentos();
          case EnumTipoOperacoesFiltradas::qualquer: break;
          }
          return valorTotalSangrias() + valorTotalSuprimentos();
      })
{
}

void PdvListagemSangriaSuprimentoController::setFiltrando(bool value)
{
    action([&] { filtrando = value; });
}

void PdvListagemSangriaSuprimentoController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

QCoro::Task<void> PdvListagemSangriaSuprimentoController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                                  std::optional<OperadorDto> operador, EnumStatusOperacoesFiltradas status,
                                                                  EnumTipoOperacoesFiltradas tipo,
                                                                  std::optional<DispositivoClienteDto> dispositivo)
{
    // A search started meanwhile supersedes this one: only the last one's rows are shown.
    const quint64 busca = ++buscas_;
    setFiltrando(true);
    // Movements carry the device's id in the centralised base, not the row key of its local copy.
    const std::optional<QString> idDispositivo = dispositivo ? std::optional<QString>(dispositivo->idDispositivo) : std::nullopt;
    const std::optional<QString> idOperador = operador ? operador->base.id : std::nullopt;
    std::optional<MovimentosLidos> lidos;
    std::exception_ptr erro;
    try {
        // The last list's length: a year of movements is read again on each filter change.
        const size_t reserva = operacoes.items().size();
        // The worker receives its own copies of the service pointers and the filters and does not
        // touch this controller, whose state changes only after the wait.
        QCoro::Task<MovimentosLidos> lendo = Background::run([sangrias = s_.sangrias, suprimentos = s_.suprimentos, inicio, fim, idDispositivo,
                                                              idOperador, status, tipo, reserva] {
            return lerMovimentos(*sangrias, *suprimentos, inicio, fim, idDispositivo, idOperador, status, tipo, reserva);
        });
        lidos = co_await std::move(lendo);
    } catch (...) {
        // Kept so that the state below is brought up to date before the caller sees the error.
        erro = std::current_exception();
    }
    // If search 4 ends after search 5 began, 4 differs from the counter and its rows are dropped,
    // as is any error it had. It also leaves filtrando alone, since that now belongs to the later
    // search.
    if (busca != buscas_) {
        if (lidos) Background::soltar(std::make_shared<std::vector<MovimentoCaixa>>(std::move(lidos->linhas)));
        co_return;
    }
    // The filters are stored only now, not when the search starts, so a report made during a
    // search still describes the rows on screen.
    dispositivoFiltrado_ = dispositivo;
    tipoOperacaoFiltrado_ = tipo;
    inicio_ = inicio;
    fim_ = fim;
    situacao_ = StatusOperacoesFiltradas::descricao(status);
    operador_ = operador;
    // The rows replaced are freed on the pool: a year of movements is some 100,000 heap blocks.
    auto anteriores = std::make_shared<std::vector<MovimentoCaixa>>();
    action([&] {
        // A failed search leaves the list empty.
        MovimentosLidos vazio;
        // After a failure this refers to the blank result, so sums, counts and rows all go to zero
        // together.
        MovimentosLidos& l = lidos ? *lidos : vazio;
        totalSangrias_ = l.somaSangrias;
        totalSuprimentos_ = l.somaSuprimentos;
        qtdSangrias_ = l.sangrias;
        // Twelve rows with five withdrawals leave seven supplies. It has to be worked out before
        // the swap below takes the rows away.
        qtdSuprimentos_ = l.linhas.size() - l.sangrias;
        // A failed search keeps the previously selected kind.
        if (lidos) filtroAtual = tipo;
        versao_ = versao_.peek() + 1;
        // Two swaps and no copying of rows: the old ones go to anteriores and the new ones take
        // their place in the list.
        operacoes.modify([&](std::vector<MovimentoCaixa>& v) {
            anteriores->swap(v);
            v.swap(l.linhas);
        });
        filtrando = false;
    });
    Background::soltar(std::move(anteriores));
    // Rethrown last, so the caller handles the error with filtrando already false and the list
    // already emptied.
    if (erro) std::rethrow_exception(erro);
}

// Finishing normally means the cancellation may go ahead, and each refusal is an AppException with
// the message to show. The movement is taken by value because m refers into it across the
// suspension, and a parameter lives in the coroutine's frame.
QCoro::Task<void> PdvListagemSangriaSuprimentoController::validarExclusao(MovimentoCaixa movimento)
{
    const MovimentoCaixaDto& m = MovimentoCaixaDisplay::dados(movimento);
    const QString artigo = MovimentoCaixaDisplay::comArtigo(movimento);
    const QString idDispositivo = s_.idDispositivo ? s_.idDispositivo() : QString();
    if (m.idDispositivo != idDispositivo)
        throw AppException(QStringLiteral("Não é possível excluir ") + artigo + QStringLiteral(" de outro dispositivo."));
    // The current session's totals read every operation since its opening: on the worker, which
    // gives back only what the checks use.
    auto fechamento = s_.fechamentoCaixa;
    QCoro::Task<std::optional<CaixaAtual>> lendo = Background::run([fechamento, idDispositivo]() -> std::optional<CaixaAtual> {
        const std::optional<FechamentoCaixaDto> atual = fechamento->getCurrent(idDispositivo);
        // The absence of a session is returned as no value and becomes an exception after the
        // wait.
        if (!atual) return std::nullopt;
        return CaixaAtual{atual->dataAbertura, atual->aberto(), atual->valorTotal()};
    });
    const std::optional<CaixaAtual> atual = co_await std::move(lendo);
    if (!atual) throw AppException(QStringLiteral("Não foi encontrado um fechamento de caixa atual para este dispositivo."));
    // A movement without a creation time was never stored in a period: it cannot be of this one.
    const std::optional<QDateTime> criado = m.dataHoraCriado();
    // The comparison is strict: with the session opened at 08:00:00, a movement from 07:59:59 is
    // refused and one from exactly 08:00:00 passes. The missing time is tested first, so criado is
    // not read when empty.
    const bool antesDaAbertura = !criado || atual->abertura > *criado;
    if (antesDaAbertura || !atual->aberto)
        throw AppException(QStringLiteral("Não é possível excluir ") + artigo + QStringLiteral(" de um caixa já fechado"));
    // Undoing a withdrawal puts money back and cannot make the balance negative, so only supplies
    // need the check that follows.
    if (MovimentoCaixaDisplay::sangria(movimento)) co_return;
    // Over every form of payment, not the cash alone.
    const double emCaixa = atual->total;
    // Both sides are rounded to cents, because sums of doubles drift: a balance of 99.9999999999
    // against a supply of 100.00 compares as 100.00 with 100.00 and passes. Equal amounts are
    // accepted, leaving the balance at zero.
    if (DoubleExtension::toRound(emCaixa, 2) >= DoubleExtension::toRound(m.valor, 2)) co_return;
    throw AppException(QStringLiteral("Não é possível excluir este suprimento pois o valor do caixa ficará negativo.\nValor do suprimento: ") +
                       DoubleExtension::money(m.valor) + QStringLiteral("\nValor em caixa: ") + DoubleExtension::money(emCaixa));
}

// None of the conditions of validarExclusao are tested again here, so that call has to come first
// and succeed.
void PdvListagemSangriaSuprimentoController::excluir(MovimentoCaixa& movimento)
{
    if (auto* s = std::get_if<SangriaDto>(&movimento)) s_.sangrias->cancelar(*s);
    else if (auto* s = std::get_if<SuprimentoDto>(&movimento)) s_.suprimentos->cancelar(*s);
}

QCoro::Task<void> PdvListagemSangriaSuprimentoController::imprimirCancelamentoSangriaSuprimento(double valor, std::optional<QString> motivo,
                                                                                                 ConfigComprovantesDto config)
{
    // Does nothing when cancellation receipts are switched off or there is no receipt service; the
    // caller is not told which.
    if (!config.habilitadoCancelamento || !s_.comprovantes) co_return;
    auto comprovantes = s_.comprovantes;
    QCoro::Task<void> imprimindo = comprovantes->imprimirCancelamentoSangriaSuprimento(valor, std::move(motivo), config.habilitadoLogoEmpresa);
    co_await std::move(imprimindo);
}

// Failures are written to the log and not passed on, so a drawer that does not open cannot
// interrupt the operation that asked for it. With no printer configured, or a disabled one, it
// returns without trying.
QCoro::Task<void> PdvListagemSangriaSuprimentoController::abrirGavetaSemExibirErro()
{
    try {
        const std::optional<ImpressoraConfigDto> config = s_.impressoraConfig ? s_.impressoraConfig() : std::nullopt;
        if (!config || !config->impressoraHabilitada.value_or(false)) co_return;
        std::optional<QString> comando;
        // Only the custom model carries its own opening command; for the others the command stays
        // empty and the configuration goes alone.
        if (config->gavetaModeloImpressora == EnumGavetaDinheiroImpressora::personalizado) comando = config->gavetaComandoAbertura;
        // A function supplied in the services takes the place of the printing service's own call.
        QCoro::Task<void> abrindo = s_.abrirGaveta ? s_.abrirGaveta(*config, comando) : ImpressaoComprovanteService::abrirGaveta(*config, comando);
        co_await std::move(abrindo);
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + QString::fromUtf8(e.what()), Logger::currentStackTrace());
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n"), Logger::currentStackTrace());
    }
}

ConfigComprovantesDto PdvListagemSangriaSuprimentoController::getConfigComprovantes()
{
    return s_.configComprovantes ? s_.configComprovantes->getConfig() : ConfigComprovantesDto{};
}

bool PdvListagemSangriaSuprimentoController::verificaImpressoraHabilitada()
{
    const std::optional<ImpressoraConfigDto> config = s_.impressoraConfig ? s_.impressoraConfig() : std::nullopt;
    // A setting that was never filled in counts as disabled, as in abrirGavetaSemExibirErro.
    return config && config->impressoraHabilitada.value_or(false);
}

std::vector<QVariant> PdvListagemSangriaSuprimentoController::linhaRelatorio(const MovimentoCaixa& movimento)
{
    const MovimentoCaixaDto& m = MovimentoCaixaDisplay::dados(movimento);
    // A cancelled withdrawal with a reason reads "Sangria (cancelada)", then "Motivo: ..." on a
    // new line; the note, if there is one, takes another line.
    QString operacao = MovimentoCaixaDisplay::tipo(movimento) + QLatin1Char(' ');
    if (m.base.isDeleted()) operacao += MovimentoCaixaDisplay::sangria(movimento) ? QStringLiteral("(cancelada)") : QStringLiteral("(cancelado)");
    if (preenchidoMovimentoCaixa(m.motivoExclusao)) operacao += QStringLiteral("\nMotivo: ") + *m.motivoExclusao;
    if (preenchidoMovimentoCaixa(m.observacao)) operacao += QStringLiteral("\nObservação: ") + *m.observacao;
    const std::optional<QDateTime> criado = m.dataHoraCriado();
    // The cells follow the column order set in gerarReport: date, operation, amount. The amount
    // stays a number because its column does the formatting and the total.
    return {criado ? DateTimeExtension::formatted(*criado) : QString(), operacao, m.valor};
}

// Built from what the last published search stored, not from what is being typed on the screen.
// Filters that were not set add no entry.
std::vector<ReportFilter> PdvListagemSangriaSuprimentoController::filtros() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    if (operador_) f.push_back({QStringLiteral("Usuário: "), operador_->nome.value_or(QString())});
    if (dispositivoFiltrado_) f.push_back({QStringLiteral("Dispositivo: "), dispositivoFiltrado_->nome.value_or(QString())});
    if (!situacao_.trimmed().isEmpty()) f.push_back({QStringLiteral("Situação das operações: "), situacao_});
    return f;
}

std::shared_ptr<Report<MovimentoCaixa>> PdvListagemSangriaSuprimentoController::gerarReport() const
{
    // The company data and the receipt settings are both optional; without them the report has a
    // blank subtitle and default logo settings.
    const std::optional<DadosEmpresaDto> empresa = s_.dadosEmpresa ? s_.dadosEmpresa() : std::nullopt;
    const ConfigComprovantesDto config = s_.configComprovantes ? s_.configComprovantes->getConfig() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<MovimentoCaixa>>();
    r->title = TipoOperacoesFiltradas::descricao(tipoOperacaoFiltrado_);
    r->subtitle = empresa && empresa->nome ? *empresa->nome : QString();
    r->filters = filtros();
    const auto& linhas = operacoes.items();
    r->columns.push_back(ReportColumn(QStringLiteral("Data"), 1, ReportAlignment::center).custom(QStringLiteral("Qtd.: %1").arg(linhas.size())));
    r->columns.push_back(ReportColumn(QStringLiteral("Operação"), 4, ReportAlignment::centerLeft));
    r->columns.push_back(
        ReportColumn(QStringLiteral("Total R$"), 1, ReportAlignment::centerRight).format(TypeFormat::moneyWithoutSymbol).total());
    // linhaRelatorio has to return as many cells as there are columns above, in the same order.
    r->toRow = &PdvListagemSangriaSuprimentoController::linhaRelatorio;
    r->data = linhas;
    if (empresa) r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = s_.report;
    return r;
}

QCoro::Task<void> PdvListagemSangriaSuprimentoController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> PdvListagemSangriaSuprimentoController::exportarParaPdf() { return exportar(true); }

QCoro::Task<void> PdvListagemSangriaSuprimentoController::exportar(bool pdf)
{
    // Both lambdas hold this controller by plain pointer, so it has to outlive the returned task.
    // The second one drives gerandoRelatorio.
    return exportarComIndicador([this] { return gerarReport(); }, pdf, [this](bool v) { setGerandoRelatorio(v); });
}

QString PdvListagemSangriaSuprimentoController::toString() const
{
    // Observables are read with peek where they are read directly here. Each arg call fills the
    // lowest markers still open, so the calls must keep the order of the text.
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("filtrando: %1\ngerandoRelatorio: %2\nsangrias: %3\nsuprimentos: %4\noperacoes: %5\nfiltroAtual: %6\n"
                          "valorTotalSangrias: %7\nvalorTotalSuprimentos: %8\nvalorTotalOperacoes: %9")
        .arg(b(filtrando.peek()), b(gerandoRelatorio.peek()))
        .arg(qtdSangrias_)
        .arg(qtdSuprimentos_)
        .arg(operacoes.items().size())
        .arg(TipoOperacoesFiltradas::descricao(filtroAtual.peek()))
        .arg(valorTotalSangrias())
        .arg(valorTotalSuprimentos())
        .arg(valorTotalOperacoes_.peek());
}
