#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"

#include <algorithm>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/export_utils.h"
#include "shared/utils/temp_directory.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {
QString horaConferencia(const std::optional<QDateTime>& t) { return t ? DateTimeExtension::formatted(*t) : QString(); }

// The A4 conference: title, company, filters, the three columns and the totals line.
QString gerarPdfConferencia(const QString& empresa, const std::vector<std::pair<QString, QString>>& filtros,
                            const std::vector<ConferenciaFechamentoCaixaController::LinhaRelatorio>& linhas, const QString& pasta)
{
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 9pt;\"><h2>Conferência de Caixa</h2>");
    html += QStringLiteral("<p><b>%1</b></p>").arg(empresa.toHtmlEscaped());
    for (const auto& [rotulo, valor] : filtros) html += QStringLiteral("<p style=\"margin:1px\">%1%2</p>").arg(rotulo.toHtmlEscaped(), valor.toHtmlEscaped());
    html += QStringLiteral("<br/><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"0\">"
                           "<tr><th width=\"25%\" align=\"center\">Data</th><th width=\"50%\" align=\"left\">Descrição da operação</th>"
                           "<th width=\"25%\" align=\"right\">Total R$</th></tr>");
    for (size_t i = 0; i < linhas.size(); ++i) {
        const bool total = i + 1 == linhas.size();
        const QString peso = total ? QStringLiteral(" style=\"font-weight:bold; border-top: 1px solid #000;\"") : QString();
        html += QStringLiteral("<tr><td align=\"center\"%1>%2</td><td%1>%3</td><td align=\"right\"%1>%4</td></tr>")
                    .arg(peso, linhas[i].data.toHtmlEscaped(), linhas[i].descricao.toHtmlEscaped(), linhas[i].total.toHtmlEscaped());
    }
    html += QStringLiteral("</table></body></html>");
    const QString destino = pasta.isEmpty() ? getCustomTemporaryDirectory() : pasta;
    const QString caminho = checkedPathInside(destino, QStringLiteral("conferencia_caixa_%1.pdf")
                                                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmsszzz"))));
    QFile::remove(caminho);
    {
        QPdfWriter pdf(caminho);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Conferência de Caixa"));
        QTextDocument doc;
        doc.setHtml(html);
        doc.print(&pdf);
    }
    if (!QFile::exists(caminho)) throw AppException(QStringLiteral("Não foi possível gerar o relatório de conferência de caixa."));
    return caminho;
}
}  // namespace

ConferenciaFechamentoCaixaController::ConferenciaFechamentoCaixaController(Dependencias dependencias) : deps_(std::move(dependencias)) {}

void ConferenciaFechamentoCaixaController::setInfo(std::shared_ptr<FechamentoCaixaStore> sessao, EnumFormaPagamento forma,
                                                   const QString& nome)
{
    fechamentoCaixa = std::move(sessao);
    formaPagamento = forma;
    nomeDispositivo = nome;
    operacoes.clear();
    if (fechamentoCaixa)
        for (const auto& op : fechamentoCaixa->operacoes)
            if (op.formaPagamento == forma) operacoes.push_back(op);
    // ISO text of one zone sorts as the times do.
    std::stable_sort(operacoes.begin(), operacoes.end(),
                     [](const auto& a, const auto& b) { return a.dataHoraCriadoTexto < b.dataHoraCriadoTexto; });
}

std::vector<std::pair<QString, QString>> ConferenciaFechamentoCaixaController::filtrosPdf() const
{
    std::vector<std::pair<QString, QString>> out;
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
    double soma = 0;
    for (const auto& op : operacoes) {
        QString descricao = op.getDescricao();
        if (op.formaPagamento == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento)
            descricao += QStringLiteral("  ") + FormaPagamentoCartaoCredito::descricao(*op.tipoParcelamento) + QStringLiteral(" ") +
                         op.getParcelasToDisplay();
        out.push_back({horaConferencia(op.dataHoraCriado()), descricao, DoubleExtension::moneyWithoutSymbol(op.valor)});
        soma += op.valor;
    }
    out.push_back({QString(), QStringLiteral("Qtd. de operações no período: %1").arg(operacoes.size()), DoubleExtension::moneyWithoutSymbol(soma)});
    return out;
}

void ConferenciaFechamentoCaixaController::validarOperacoes() const
{
    if (operacoes.empty()) throw AppException(QStringLiteral("Não existem operações no período para a forma de pagamento selecionada."));
}

QCoro::Task<void> ConferenciaFechamentoCaixaController::compartilharFechamentoCaixa()
{
    validarOperacoes();
    auto empresas = deps_.dadosEmpresa;
    const auto filtros = filtrosPdf();
    const auto linhas = linhasRelatorio();
    const QString pasta = deps_.pastaRelatorios;
    QCoro::Task<QString> gerando = Background::run([empresas, filtros, linhas, pasta] {
        const std::optional<DadosEmpresaDto> empresa = empresas ? empresas->getFirst() : std::nullopt;
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
        return gerarPdfConferencia(empresa->nome.value_or(QString()), filtros, linhas, pasta);
    });
    const QString arquivo = co_await std::move(gerando);
    if (deps_.exportarPdf) deps_.exportarPdf(arquivo, QStringLiteral("Conferência de Caixa"));
    else {
        QCoro::Task<void> exportando = PdfUtils::exportar(arquivo, QStringLiteral("Conferência de Caixa"));
        co_await std::move(exportando);
    }
}

QCoro::Task<void> ConferenciaFechamentoCaixaController::imprimirConferenciaCaixa()
{
    validarOperacoes();
    if (!deps_.imprimir) throw AppException(QStringLiteral("Impressora não configurada."));
    FechamentoCaixaDto sessao = fechamentoCaixa->toDto();
    sessao.operacoes = operacoes;
    QCoro::Task<void> imprimindo = deps_.imprimir(sessao, *formaPagamento, nomeDispositivo);
    co_await std::move(imprimindo);
}
