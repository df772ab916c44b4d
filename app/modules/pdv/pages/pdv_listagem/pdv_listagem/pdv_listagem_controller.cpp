/*
 * Runs the sales search and turns its rows into totals, texts and a report. filtrar() remembers
 * the chosen filters, queries the service, in the background if the environment offers it, and
 * replaces the observable list from which the total is computed. An export builds its report from
 * that same list and the remembered filters, so it matches the last search without querying again.
 * The payment summary is worked out from the stored text of each sale, for the list rows and the
 * report alike.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"

#include <cmath>
#include <exception>

#include <QStringList>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/reports/report_store.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

QString formatadoListagem(const std::optional<QDateTime>& quando) { return quando ? DateTimeExtension::formatted(*quando) : QString(); }

}  // namespace

// ---- payment summary ----

QString ResumoPagamentoVenda::Grupo::texto() const
{
    QString t = descricao;
    // The count appears from the second payment on: one reads "X 40", two read "X (2) 80", with
    // the amount in money format.
    if (quantidade >= 2) t += QStringLiteral(" (%1)").arg(quantidade);
    return t + QLatin1Char(' ') + DoubleExtension::money(valor);
}

QString ResumoPagamentoVenda::texto(const QString& separador) const
{
    QStringList partes;
    for (const Grupo& g : grupos) partes << g.texto();
    return partes.join(separador);
}

// Works in three passes: parse the pairs, take the change off the cash, then group by description.
// For a sale of 80 paid with cash 50 and 50, the sum is 100 and the change 20, so each cash entry
// becomes 40 and the result is one group with count 2, value 80 and total 80.
ResumoPagamentoVenda ResumoPagamentoVenda::of(const VendaSimpleDto& venda)
{
    struct Entrada {
        QString descricao;
        double valor;
    };
    const QStringList formas = venda.formasPagamento.isEmpty() ? QStringList() : venda.formasPagamento.split(QLatin1Char(','));
    const QStringList valores = venda.valoresPagamento.isEmpty() ? QStringList() : venda.valoresPagamento.split(QLatin1Char(','));
    std::vector<Entrada> entradas;
    // Stops at the shorter list, so three forms with two amounts give two pairs and no read past
    // the end.
    const qsizetype pares = std::min(formas.size(), valores.size());
    for (qsizetype i = 0; i < pares; ++i) {
        bool formaOk = false;
        bool valorOk = false;
        const int codigo = formas[i].trimmed().toInt(&formaOk);
        const double valor = valores[i].trimmed().toDouble(&valorOk);
        if (!formaOk || !valorOk || !std::isfinite(valor)) continue;
        const std::optional<EnumFormaPagamento> forma = FormaPagamento::getByValue(codigo);
        // A code with no known form keeps its amount under an empty description, so the money
        // still counts in the total.
        entradas.push_back({forma ? FormaPagamento::descricao(*forma) : QString(), valor});
    }

    double soma = 0;
    for (const Entrada& e : entradas) soma += e.valor;
    // Rounded to cents because sums of doubles leave tiny residues, as in 0.1 + 0.2 - 0.3.
    const double troco = DoubleExtension::toRound(soma - venda.valorTotal, 2);
    const QString dinheiro = FormaPagamento::descricao(EnumFormaPagamento::dinheiro);
    int n = 0;
    double somaDinheiro = 0;
    for (const Entrada& e : entradas)
        if (e.descricao == dinheiro) {
            ++n;
            somaDinheiro += e.valor;
        }
    // Each cash entry gets the same share whatever it held: 70 and 30 with a change of 20 become
    // 40 and 40, which leaves the group's sum right at 80. The test on n avoids a division by zero
    // when there is no cash.
    if (!venda.canceladaPeloUsuario && n > 0)
        for (Entrada& e : entradas)
            if (e.descricao == dinheiro) e.valor = (somaDinheiro - troco) / n;

    ResumoPagamentoVenda r;
    for (const Entrada& e : entradas) {
        // Drops entries the change has used up: cash 20 plus another form of 80 for a sale of 80
        // leaves the cash at 0, and it is not listed.
        if (!(e.valor > 0)) continue;
        // Groups keep the order in which their form first appears in the sale.
        auto g = std::find_if(r.grupos.begin(), r.grupos.end(), [&](const Grupo& x) { return x.descricao == e.descricao; });
        if (g == r.grupos.end()) {
            r.grupos.push_back({e.descricao, 1, e.valor});
        } else {
            ++g->quantidade;
            g->valor += e.valor;
        }
        r.total += e.valor;
    }
    return r;
}

// ---- display ----

namespace VendaSimpleDisplay {

QString codigoVendaDisplay(const VendaSimpleDto& venda) { return VendaDisplay::codigoVenda(venda.codigoDispositivo, venda.codigoVenda); }

QString tipoVendaDisplay(const VendaSimpleDto& venda)
{
    const QString identificador = venda.identificador.value_or(QString());
    // This identifier gives no tag, so a caller must test for empty before adding a space in
    // front.
    if (identificador == QStringLiteral("Finalização de atendimentos")) return {};
    // A sale with both ids set counts as a comanda, as that is tested first.
    const QString tipo = venda.idComanda ? QStringLiteral("comanda") : venda.idMesa ? QStringLiteral("mesa") : QStringLiteral("avulso");
    return QLatin1Char('(') + tipo + QLatin1Char(' ') + identificador + QLatin1Char(')');
}

bool cancelada(const VendaSimpleDto& venda) { return venda.base.dataHoraDeletado.has_value() || venda.canceladaPeloUsuario; }

}  // namespace VendaSimpleDisplay

std::optional<ReportFilter> filtroPeriodoRelatorio(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim)
{
    const QString rotulo = QStringLiteral("Período: ");
    // The case with both ends must come first, or the single-end branches would catch it and lose
    // the other date.
    if (inicio && fim) return ReportFilter{rotulo, formatadoListagem(inicio) + QStringLiteral(" até ") + formatadoListagem(fim)};
    if (fim) return ReportFilter{rotulo, QStringLiteral("até ") + formatadoListagem(fim)};
    if (inicio) return ReportFilter{rotulo, QStringLiteral("a partir de ") + formatadoListagem(inicio)};
    return std::nullopt;
}

// ---- controller ----

PdvListagemController::PdvListagemController(std::shared_ptr<IVendaService> vendas, Ambiente ambiente)
    : vendas_(std::move(vendas)), ambiente_(std::move(ambiente)), valorTotalNegociacoes_([this] {
          double total = 0;
          // The constructor's parameter hides the list member of the same name, hence this->. Each
          // row counts as the search returned it, cancelled sales included.
          for (const VendaSimpleDto& v : this->vendas.items()) total += v.valorTotal;
          return total;
      })
{
}

void PdvListagemController::setFiltrando(bool value)
{
    action([&] { filtrando = value; });
}

void PdvListagemController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

QCoro::Task<void> PdvListagemController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                 std::optional<ClienteDto> cliente, std::optional<OperadorDto> operador,
                                                 EnumVendaSituacao situacao, std::optional<DispositivoClienteDto> dispositivo,
                                                 std::optional<QString> identificador)
{
    setFiltrando(true);
    // Kept for filtros(), which prints them at the head of the report.
    inicio_ = inicio;
    fim_ = fim;
    cliente_ = cliente;
    operador_ = operador;
    dispositivoFiltrado_ = dispositivo;
    situacao_ = EnumVendaSituacaoHelper::descricao(situacao);

    VendaSimpleFiltro filtro;
    filtro.inicio = inicio;
    filtro.fim = fim;
    if (cliente) filtro.idCliente = cliente->base.id;
    filtro.situacao = situacao;
    // Sales carry the device's id in the centralised base, not the row key of its local copy.
    if (dispositivo) filtro.idDispositivo = dispositivo->idDispositivo;
    if (operador) filtro.idOperador = operador->base.id;
    filtro.identificador = identificador;
    std::exception_ptr erro;
    try {
        // The query captures the service's shared pointer and a copy of the filter, so it can run
        // on another thread without touching the controller.
        auto servico = vendas_;
        std::function<std::vector<VendaSimpleDto>()> consulta = [servico, filtro] { return servico->getVendasSimple(filtro); };
        std::vector<VendaSimpleDto> linhas;
        if (ambiente_.emSegundoPlano) {
            QCoro::Task<std::vector<VendaSimpleDto>> rodando = ambiente_.emSegundoPlano(consulta);
            linhas = co_await std::move(rodando);
        } else {
            linhas = consulta();
        }
        // Reached only when the query succeeds; a failure leaves the rows of the previous search
        // in place.
        action([&] { vendas.set(std::move(linhas)); });
    } catch (...) {
        erro = std::current_exception();
    }
    // Lowered on success and failure alike before the error goes on to the caller; otherwise the
    // searching overlay would stay up.
    setFiltrando(false);
    if (erro) std::rethrow_exception(erro);
}

// The cells must follow the order of the columns in gerarReport(). The first one gathers the marks
// of a sale, such as "001.57 (mesa 4) Canc.".
std::vector<QVariant> PdvListagemController::linhaRelatorio(const VendaSimpleDto& v)
{
    QString negociacao = VendaSimpleDisplay::codigoVendaDisplay(v);
    if (v.tipoVenda == EnumTipoVenda::delivery) {
        negociacao += QStringLiteral(" (delivery)");
    } else if (v.tipoVenda == EnumTipoVenda::atendimento) {
        const QString tipo = VendaSimpleDisplay::tipoVendaDisplay(v);
        if (!tipo.isEmpty()) negociacao += QLatin1Char(' ') + tipo;
    }
    if (VendaSimpleDisplay::cancelada(v)) negociacao += QStringLiteral(" Canc.");
    const ResumoPagamentoVenda resumo = ResumoPagamentoVenda::of(v);
    // The payment cell is a pair, the text and its sum; the column's rowValue picks the text at
    // index 0.
    return {negociacao, formatadoListagem(v.base.dataHoraCriado), v.nomeCliente.value_or(QString()),
            QVariantList{resumo.texto(QStringLiteral("\r\n")), resumo.total}, v.valorTotal};
}

std::vector<ReportFilter> PdvListagemController::filtros() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    // A customer without a name gives no line, while an operator or device without one is listed
    // with an empty value.
    if (cliente_ && cliente_->nome) f.push_back({QStringLiteral("Cliente: "), *cliente_->nome});
    if (operador_) f.push_back({QStringLiteral("Usuário: "), operador_->nome.value_or(QString())});
    if (dispositivoFiltrado_) f.push_back({QStringLiteral("Dispositivo: "), dispositivoFiltrado_->nome.value_or(QString())});
    // Still empty before the first search, when no situation has been chosen.
    if (!situacao_.trimmed().isEmpty()) f.push_back({QStringLiteral("Situação da venda: "), situacao_});
    return f;
}

std::shared_ptr<Report<VendaSimpleDto>> PdvListagemController::gerarReport() const
{
    // Both callbacks are optional: without them the report has no company data and uses the
    // default receipt settings.
    const std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<VendaSimpleDto>>();
    r->title = QStringLiteral("Negociações");
    r->subtitle = empresa && empresa->nome ? *empresa->nome : QString();
    r->filters = filtros();
    const auto& linhas = vendas.items();
    r->columns.push_back(ReportColumn(QStringLiteral("Negociação"), 3, ReportAlignment::centerLeft)
                             .custom(QStringLiteral("Qtd. de negociações: %1").arg(linhas.size())));
    r->columns.push_back(ReportColumn(QStringLiteral("Data"), 3, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Cliente"), 6, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("Pagamento"), 4, ReportAlignment::centerLeft)
                             .rowValue([](const QVariant& par) { return par.toList().value(0); }));
    r->columns.push_back(
        ReportColumn(QStringLiteral("Total R$"), 3, ReportAlignment::centerRight).format(TypeFormat::moneyWithoutSymbol).total());
    r->toRow = &PdvListagemController::linhaRelatorio;
    r->data = linhas;
    if (empresa) r->logo = empresa->logoEmpresa;
    // Having a logo and showing it are separate: the image comes from the company, the switch from
    // the receipt settings.
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

QCoro::Task<void> PdvListagemController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> PdvListagemController::exportarParaPdf() { return exportar(true); }

QCoro::Task<void> PdvListagemController::exportar(bool pdf)
{
    // Both callbacks capture this, so whoever awaits the task must keep the controller alive until
    // it ends.
    return exportarComIndicador([this] { return gerarReport(); }, pdf, [this](bool v) { setGerandoRelatorio(v); });
}

QString PdvListagemController::toString() const
{
    return QStringLiteral("filtrando: %1\ngerandoRelatorio: %2\nvendas: %3\nvalorTotalNegociacoes: %4")
        .arg(filtrando.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             gerandoRelatorio.peek() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(vendas.items().size())
        .arg(valorTotalNegociacoes_.peek());
}
