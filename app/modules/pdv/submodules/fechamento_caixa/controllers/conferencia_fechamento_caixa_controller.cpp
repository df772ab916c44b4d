/*
 * Builds the check of a cash session for one payment method, as text rows, a PDF report or a
 * printout. setInfo must run first: it filters and orders the session's operations into one list,
 * and the three outputs read that list, so they cover the same operations. The PDF and the
 * printout refuse an empty list before any other work, and their failures come out of the awaited
 * task as exceptions.
 */
#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"

#include <algorithm>

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {
QString horaConferencia(const std::optional<QDateTime>& t) { return t ? DateTimeExtension::formatted(*t) : QString(); }
}  // namespace

ConferenciaFechamentoCaixaController::ConferenciaFechamentoCaixaController(Dependencias dependencias) : deps_(std::move(dependencias)) {}

// Can be called again for another session or method, since the old list is cleared first. A null
// session leaves the list empty, which validarOperacoes then rejects.
void ConferenciaFechamentoCaixaController::setInfo(std::shared_ptr<FechamentoCaixaStore> sessao, EnumFormaPagamento forma,
                                                   const QString& nome)
{
    fechamentoCaixa = std::move(sessao);
    formaPagamento = forma;
    nomeDispositivo = nome;
    operacoes.clear();
    if (fechamentoCaixa) {
        const auto& todas = fechamentoCaixa->operacoes;
        // Counting first costs a second pass but sizes the vector once, so records are not moved
        // while it grows.
        operacoes.reserve(size_t(std::count_if(todas.begin(), todas.end(), [forma](const auto& op) { return op.formaPagamento == forma; })));
        for (const auto& op : todas)
            if (op.formaPagamento == forma) operacoes.push_back(op);
    }
    // ISO text of one zone sorts as the times do. A session's operations mostly come in that
    // order already: thousands of text comparisons are spared then.
    const auto antes = [](const auto& a, const auto& b) { return a.dataHoraCriadoTexto < b.dataHoraCriadoTexto; };
    // A stable sort keeps operations with equal text in the session's order, just as the skipped
    // sort would.
    if (!std::is_sorted(operacoes.begin(), operacoes.end(), antes)) std::stable_sort(operacoes.begin(), operacoes.end(), antes);
}

std::vector<std::pair<QString, QString>> ConferenciaFechamentoCaixaController::filtrosPdf() const
{
    std::vector<std::pair<QString, QString>> out;
    // Either end may be absent: both give "x até y", a closing alone "até y", an opening alone "a
    // partir de x", and neither gives no period filter.
    const auto abertura = fechamentoCaixa ? fechamentoCaixa->dataAbertura.peek() : std::nullopt;
    const auto fechamento = fechamentoCaixa ? fechamentoCaixa->dataFechamento.peek() : std::nullopt;
    if (abertura && fechamento)
        out.push_back({QStringLiteral("Período: "), horaConferencia(abertura) + QStringLiteral(" até ") + horaConferencia(fechamento)});
    else if (fechamento)
        out.push_back({QStringLiteral("Período: "), QStringLiteral("até ") + horaConferencia(fechamento)});
    else if (abertura)
        out.push_back({QStringLiteral("Período: "), QStringLiteral("a partir de ") + horaConferencia(abertura)});
    if (formaPagamento) out.push_back({QStringLiteral("Forma de Pagamento: "), FormaPagamento::descricao(*formaPagamento)});
    if (!nomeDispositivo.isEmpty()) out.push_back({QStringLiteral("Dispositivo: "), nomeDispositivo});
    return out;
}

std::vector<ConferenciaFechamentoCaixaController::LinhaRelatorio> ConferenciaFechamentoCaixaController::linhasRelatorio() const
{
    std::vector<LinhaRelatorio> out;
    // The raw values are added, not the formatted texts, so display rounding does not build up:
    // 10.50 and 4.25 give two rows and a closing row with count 2 and the sum 14.75.
    double soma = 0;
    for (const auto& op : operacoes) {
        out.push_back({horaConferencia(op.dataHoraCriado()), descricaoOperacao(op), DoubleExtension::moneyWithoutSymbol(op.valor)});
        soma += op.valor;
    }
    // Appended even when there are no operations, with count 0 and sum 0.
    out.push_back({QString(), QStringLiteral("Qtd. de operações no período: %1").arg(operacoes.size()), DoubleExtension::moneyWithoutSymbol(soma)});
    return out;
}

// Unlike linhasRelatorio, the value stays a number, because the report's last column formats and
// totals it. The three cells must keep the order of the report's columns.
std::vector<QVariant> ConferenciaFechamentoCaixaController::linhaRelatorio(const FechamentoCaixaOperacaoItem& op)
{
    return {horaConferencia(op.dataHoraCriado()), descricaoOperacao(op), op.valor};
}

QString ConferenciaFechamentoCaixaController::descricaoOperacao(const FechamentoCaixaOperacaoItem& op)
{
    QString descricao = op.getDescricao();
    // Instalments are added for credit cards alone, and only when the operation records an
    // instalment type.
    if (op.formaPagamento == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento)
        descricao += QStringLiteral("  ") + FormaPagamentoCartaoCredito::descricao(*op.tipoParcelamento) + QStringLiteral(" ") +
                     op.getParcelasToDisplay();
    return descricao;
}

void ConferenciaFechamentoCaixaController::validarOperacoes() const
{
    if (operacoes.empty()) throw AppException(QStringLiteral("Não existem operações no período para a forma de pagamento selecionada."));
}

QCoro::Task<std::shared_ptr<IReport>> ConferenciaFechamentoCaixaController::gerarReport()
{
    // Checked before the company record is read, so an empty selection fails without starting a
    // background job.
    validarOperacoes();
    auto empresas = deps_.dadosEmpresa;
    // The job captures the service, not this controller, and so keeps it alive by itself. A null
    // service yields nullopt like a missing record, and both end in the error below.
    QCoro::Task<std::optional<DadosEmpresaDto>> lendo =
        Background::run([empresas] { return empresas ? empresas->getFirst() : std::optional<DadosEmpresaDto>(); });
    const std::optional<DadosEmpresaDto> empresa = co_await std::move(lendo);
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));

    auto report = std::make_shared<Report<FechamentoCaixaOperacaoItem>>();
    report->title = QStringLiteral("Conferência de Caixa");
    report->subtitle = empresa->nome.value_or(QString());
    for (const auto& [rotulo, valor] : filtrosPdf()) report->filters.push_back({rotulo, valor});
    ReportColumn data(QStringLiteral("Data"), 1, ReportAlignment::center);
    ReportColumn descricao(QStringLiteral("Descrição da operação"), 2, ReportAlignment::centerLeft);
    // The same wording as the closing row of linhasRelatorio; a change to one needs the other.
    descricao.custom(QStringLiteral("Qtd. de operações no período: %1").arg(operacoes.size()));
    ReportColumn total(QStringLiteral("Total R$"), 1, ReportAlignment::centerRight);
    total.format(TypeFormat::moneyWithoutSymbol).total();
    report->columns = {data, descricao, total};
    report->toRow = &ConferenciaFechamentoCaixaController::linhaRelatorio;
    // The report gets its own copy, so a later setInfo does not alter one already being exported.
    report->data = operacoes;
    report->environment = deps_.relatorio;
    co_return std::shared_ptr<IReport>(std::move(report));
}

QCoro::Task<void> ConferenciaFechamentoCaixaController::compartilharFechamentoCaixa()
{
    QCoro::Task<std::shared_ptr<IReport>> gerando = gerarReport();
    const std::shared_ptr<IReport> report = co_await std::move(gerando);
    QCoro::Task<void> exportando = report->exportarParaPdf();
    co_await std::move(exportando);
}

QCoro::Task<void> ConferenciaFechamentoCaixaController::imprimirConferenciaCaixa()
{
    // After setInfo, a list that is not empty implies a session and a payment method, which the
    // dereferences below rely on.
    validarOperacoes();
    if (!deps_.imprimir) throw AppException(QStringLiteral("Impressora não configurada."));
    FechamentoCaixaDto sessao = fechamentoCaixa->toDto();
    // Replaces whatever operations toDto filled in, so the printout covers the chosen payment
    // method only.
    sessao.operacoes = operacoes;
    QCoro::Task<void> imprimindo = deps_.imprimir(sessao, *formaPagamento, nomeDispositivo);
    co_await std::move(imprimindo);
}
