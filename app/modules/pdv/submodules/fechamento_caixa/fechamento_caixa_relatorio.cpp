/*
 * Turns a cash session into a flat list of labelled lines and renders that list either as plain
 * text or as HTML printed to a PDF. Both outputs go through the same list builder, so a change to
 * the content of the report belongs there and reaches the two of them. Headings come first and
 * amounts after them, an order the HTML rendering relies on. The PDF is checked for existence
 * after writing, and a missing file is reported as an AppException.
 */
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_relatorio.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// One line of the report before rendering. The level decides indentation and whether the line is a
// paragraph or a table row.
struct LinhaRelatorioCaixa {
    QString descricao;
    // Empty for headings, which carry text alone.
    QString valor;
    int nivel = 0;  // 0 a form of payment, 1 its breakdown, -1 a heading
    // Turns a heading into the title. Rows of level 0 are bold with or without it.
    bool destaque = false;
};

// Joins the parts that are present, each bringing its own separator. Street "Rua A", number "10",
// district "Centro", city "Campinas" and state "sp", with nothing else, give "RUA A,  10,  CENTRO,
// Campinas-SP"; the double spaces come from a separator meeting a leading space. The city name
// keeps its case.
QString enderecoDaEmpresa(const DadosEmpresaDto& empresa)
{
    const EnderecoDto& e = empresa.endereco;
    QString t;
    if (e.logradouro) t += e.logradouro->toUpper() + QStringLiteral(", ");
    if (e.numero) t += QStringLiteral(" ") + e.numero->toUpper() + QStringLiteral(", ");
    if (e.complemento) t += e.complemento->toUpper();
    if (e.bairro) t += QStringLiteral(" ") + e.bairro->toUpper() + QStringLiteral(", ");
    if (e.cidade && e.cidade->descricao) t += *e.cidade->descricao + QStringLiteral("-");
    if (e.cidade && e.cidade->siglaEstado) t += e.cidade->siglaEstado->toUpper() + QStringLiteral(" ");
    if (e.cep) t += e.cep->toUpper() + QStringLiteral(", ");
    // The space is added even without a phone. The final trim removes it, so an empty address
    // comes back empty and the header leaves the line out.
    t += QStringLiteral(" ") + empresa.fone.value_or(QString());
    return t.trimmed();
}

// The receipts' company header: the legal name and "CNPJ:"/"IE:" for a company, the name only
// for a person, then the address and the notice.
void cabecalhoDaEmpresa(const DadosEmpresaDto& empresa, std::vector<LinhaRelatorioCaixa>& out)
{
    const bool pj = empresa.isPessoaJuridica();
    const std::optional<QString>& nome = pj ? empresa.razaoSocial : empresa.nome;
    if (nome && !nome->isEmpty()) out.push_back({*nome, QString(), -1});
    if (pj) {
        const QString cnpj = empresa.cpfCnpj ? QStringLiteral("CNPJ: ") + empresa.cpfCnpj->toUpper() : QString();
        const QString ie = empresa.inscricaoEstadual ? QStringLiteral("IE: ") + empresa.inscricaoEstadual->toUpper() : QString();
        out.push_back({cnpj + QStringLiteral(" ") + ie, QString(), -1});
    }
    const QString endereco = enderecoDaEmpresa(empresa);
    if (!endereco.isEmpty()) out.push_back({endereco, QString(), -1});
    out.push_back({QStringLiteral("NÃO É UM DOCUMENTO FISCAL"), QString(), -1});
}

std::vector<LinhaRelatorioCaixa> montarRelatorioCaixa(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao,
                                                      const QString& nomeDispositivo)
{
    std::vector<LinhaRelatorioCaixa> out;
    cabecalhoDaEmpresa(empresa, out);
    out.push_back({QStringLiteral("Fechamento de caixa"), QString(), -1, true});
    if (!nomeDispositivo.isEmpty()) out.push_back({QStringLiteral("Dispositivo: ") + nomeDispositivo, QString(), -1});
    // An invalid opening is printed as a dash, while a session still open simply has no closing
    // line.
    out.push_back({QStringLiteral("Abertura: ") +
                       (sessao.dataAbertura.isValid() ? DateTimeExtension::formatted(sessao.dataAbertura) : QStringLiteral("-")),
                   QString(), -1});
    if (sessao.dataFechamento)
        out.push_back({QStringLiteral("Fechamento: ") + DateTimeExtension::formatted(*sessao.dataFechamento), QString(), -1});
    for (const auto& f : sessao.fechamentoCaixaFormaPagamentos) {
        double valor = f.valor;
        // The credit-card total is summed again from the operations instead of taken from the
        // stored value, so it agrees with the breakdown below it: operations of 100 and 50 print
        // 150 whatever f.valor holds.
        if (f.formaPagamento == EnumFormaPagamento::cartaoCredito) {
            valor = 0;
            for (const auto& l : sessao.operacoesCartaoCreditoSomadas()) valor += l.valor;
        }
        out.push_back({FormaPagamento::descricao(f.formaPagamento), DoubleExtension::money(valor), 0});
        if (f.formaPagamento == EnumFormaPagamento::dinheiro) {
            // The cash breakdown explains the stored total and does not change it.
            for (const auto& l : sessao.operacoesEmDinheiroSomadas())
                out.push_back({TipoOperacaoFechamentoCaixa::descricao(l.tipoOperacao), DoubleExtension::money(l.valor), 1});
        } else if (f.formaPagamento == EnumFormaPagamento::cartaoCredito && valor > 0) {
            for (const auto& l : sessao.operacoesCartaoCreditoSomadas()) {
                // An undefined instalment type is listed just when it holds an amount; the other
                // types are listed even at zero.
                if (l.tipoParcelamento == EnumFormaPagamentoCartaoCredito::indefinido && l.valor == 0) continue;
                out.push_back({FormaPagamentoCartaoCredito::descricao(*l.tipoParcelamento), DoubleExtension::money(l.valor), 1});
            }
        }
    }
    // The session's own total, not a sum of the lines printed above.
    out.push_back({QStringLiteral("Total"), DoubleExtension::money(sessao.valorTotal()), 0, true});
    return out;
}

}  // namespace

// Breakdown lines are indented by four spaces and the amount follows after one space: level 1 with
// "A" and "B" gives "    A B".
QStringList FechamentoCaixaRelatorio::linhas(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao,
                                             const QString& nomeDispositivo)
{
    QStringList out;
    for (const auto& l : montarRelatorioCaixa(empresa, sessao, nomeDispositivo)) {
        QString t = QString(l.nivel > 0 ? 4 : 0, QLatin1Char(' ')) + l.descricao;
        if (!l.valor.isEmpty()) t += QStringLiteral(" ") + l.valor;
        out << t;
    }
    return out;
}

QString FechamentoCaixaRelatorio::gerar(const DadosEmpresaDto& empresa, const FechamentoCaixaDto& sessao,
                                        const QString& nomeDispositivo, const QString& pasta)
{
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 10pt;\">");
    // The table is opened at the first amount row. A heading placed after that row would land
    // inside the table, so headings must stay ahead of the amounts.
    bool tabela = false;
    for (const auto& l : montarRelatorioCaixa(empresa, sessao, nomeDispositivo)) {
        // Names and addresses may hold characters such as < or &, which would otherwise be read as
        // markup.
        const QString d = l.descricao.toHtmlEscaped();
        if (l.nivel < 0) {
            html += l.destaque ? QStringLiteral("<h2>%1</h2>").arg(d) : QStringLiteral("<p style=\"margin:2px\">%1</p>").arg(d);
            continue;
        }
        if (!tabela) {
            html += QStringLiteral("<br/><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
            tabela = true;
        }
        const QString peso = l.destaque || l.nivel == 0 ? QStringLiteral("font-weight:bold;") : QString();
        const QString recuo = l.nivel > 0 ? QStringLiteral("padding-left:24px; color:#555;") : QString();
        // The four values are replaced in a single pass, so a "%1" inside a description is left as
        // text. The weight applies to both cells, the indentation to the first.
        html += QStringLiteral("<tr><td style=\"%1%2\">%3</td><td align=\"right\" style=\"%1\">%4</td></tr>")
                    .arg(peso, recuo, d, l.valor.toHtmlEscaped());
    }
    if (tabela) html += QStringLiteral("</table>");
    html += QStringLiteral("</body></html>");

    const QString destino = pasta.isEmpty() ? getCustomTemporaryDirectory() : pasta;
    // Named after the closing time, or the opening while the session is open, so printing the same
    // closed session again reuses the name. A closing at 18:07:09 ends in "_180709.pdf".
    const QString nome = QStringLiteral("fechamento_caixa_%1.pdf")
                             .arg((sessao.dataFechamento ? *sessao.dataFechamento : sessao.dataAbertura).toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString caminho = checkedPathInside(destino, nome);
    // A file left from an earlier run would make the existence check below pass even if nothing
    // was written this time.
    QFile::remove(caminho);
    {
        // The writer lives in its own block: its destruction closes the file before the check and
        // before the path is handed out.
        QPdfWriter pdf(caminho);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Fechamento de caixa"));
        QTextDocument doc;
        doc.setHtml(html);
        doc.print(&pdf);
    }
    if (!QFile::exists(caminho)) throw AppException(QStringLiteral("Não foi possível gerar o relatório de fechamento de caixa."));
    return caminho;
}
