/*
 * Turns a sale into the column of blocks its receipt prints: title and customer, items table,
 * totals and payments. The rows of one items table share a Colunas, where a row files its four
 * value texts on construction; the widths are worked out at the first measurement, so the rows
 * must all exist by then. ItensBuilder walks the grouped items and emits table rows with small
 * lines under them, and ComprovanteNaoFiscalBody joins these blocks with those of
 * ReceiptVendaTotais. Blocks are held by unique_ptr, so they are moved from one list to the next.
 */
#include "shared/reports/pdf/receipt/receipt_venda.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <QLocale>

#include "modules/pdv/submodules/venda/utils/agrupar_itens.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"


namespace ReceiptPdf {
namespace {

constexpr double kGapTabela = 10;

Estilo estiloLinha(bool bold = false, bool small = false) { return {small ? Tamanho::secundario : Tamanho::linha, bold}; }

bool preenchido(const std::optional<QString>& t) { return t && notIsNullOrWhiteSpace(*t); }

}  // namespace
}  // namespace ReceiptPdf

// --- table rows ----------------------------------------------------------------------------

struct ReceiptVendaTableRow::Colunas {
    // Value texts by row: quantity, unit, unit value, total. Rows are appended and not removed, so
    // the index a row took at construction stays valid.
    std::vector<std::array<QString, 4>> linhas;
    // The Fontes the widths were measured with, compared by address; null means not measured yet.
    // A row appended after a measurement does not reset it, so its texts would not widen the
    // columns.
    const ReceiptPdf::Fontes* medidas = nullptr;
    std::array<double, 4> larguras{};

    const std::array<double, 4>& larguraDe(const ReceiptPdf::Fontes& f)
    {
        if (medidas != &f) {
            // Back to zero, or the maxima would keep widths from the earlier fonts. With the texts
            // "Qtd", "2" and "0,255" the first column gets the width of the widest of the three.
            larguras = {};
            for (const auto& l : linhas)
                for (std::size_t i = 0; i < l.size(); ++i) larguras[i] = std::max(larguras[i], ReceiptPdf::larguraTexto(f, l[i], ReceiptPdf::estiloLinha()));
            medidas = &f;
        }
        return larguras;
    }
};

namespace ReceiptPdf {
namespace {

// A table row that is put together late: at construction later rows may still be missing, so it
// keeps its index and builds the real row from the shared widths when measured.
class LinhaTabela final : public Bloco {
public:
    LinhaTabela(std::shared_ptr<ReceiptVendaTableRow::Colunas> c, QString descricao, int indice)
        : colunas_(std::move(c)), descricao_(std::move(descricao)), indice_(indice)
    {
    }

    double larguraNatural(const Fontes& f) const override { return montar(f)->larguraNatural(f); }

    void medir(const Fontes& f, double largura) override
    {
        // Kept for pintar, which draws this same measured row; without a prior medir it draws
        // nothing.
        interna_ = montar(f);
        interna_->medir(f, largura);
        largura_ = interna_->largura();
        altura_ = interna_->altura();
    }

    void pintar(QPainter& p, const Fontes& f, double x, double y) const override
    {
        if (interna_) interna_->pintar(p, f, x, y);
    }

private:
    // The description expands and wraps if it must, while a value cell has the widest text of its
    // column as minimum width. That makes the value columns of different rows line up.
    BlocoPtr montar(const Fontes& f) const
    {
        const auto& larguras = colunas_->larguraDe(f);
        const auto& textos = colunas_->linhas[std::size_t(indice_)];
        std::vector<Celula> celulas;
        celulas.push_back({texto(descricao_, estiloLinha()), true});
        for (std::size_t i = 0; i < textos.size(); ++i)
            celulas.push_back({texto(textos[i], estiloLinha(), Alinhamento::direita), false, larguras[i]});
        return margem(linha(std::move(celulas), kGapTabela), 8, 3, 8, 3);
    }

    std::shared_ptr<ReceiptVendaTableRow::Colunas> colunas_;
    QString descricao_;
    int indice_;
    BlocoPtr interna_;
};

}  // namespace
}  // namespace ReceiptPdf

std::shared_ptr<ReceiptVendaTableRow::Colunas> ReceiptVendaTableRow::novaTabela() { return std::make_shared<Colunas>(); }

// indice_ takes the row count before the push below, so the first row gets 0. It reads the member,
// as the parameter is already moved from; colunas_ must therefore stay declared before indice_.
ReceiptVendaTableRow::ReceiptVendaTableRow(std::shared_ptr<Colunas> colunas, QString descricao, QString qtd, QString unidade,
                                           QString valorUnitario, QString valorTotal, bool header)
    : colunas_(std::move(colunas)), descricao_(std::move(descricao)), indice_(int(colunas_->linhas.size()))
{
    // Item rows carry the multiplication sign after the unit, so a line reads 2, UN  X, 5,00,
    // 10,00; the header's unit title stays bare.
    colunas_->linhas.push_back({std::move(qtd), header ? unidade : unidade + QStringLiteral("  X"), std::move(valorUnitario),
                                std::move(valorTotal)});
}

// The block shares ownership of the columns, so the row object may be a temporary, as in
// ItensBuilder.
ReceiptPdf::BlocoPtr ReceiptVendaTableRow::build() const { return std::make_unique<ReceiptPdf::LinhaTabela>(colunas_, descricao_, indice_); }

ReceiptPdf::BlocoPtr ReceiptVendaSpacedRow::build() const
{
    using namespace ReceiptPdf;
    const Estilo e = estiloLinha(bold_, small_);
    std::vector<Celula> celulas;
    // The label cell expands, so a long label is what wraps, not the value. A missing subtitle
    // still goes in, as an empty text.
    celulas.push_back({coluna(blocos(texto(label_, e), texto(subtitle_.value_or(QString()), {Tamanho::subtitulo}))), true});
    celulas.push_back({texto(value_, e, Alinhamento::direita)});
    return margem(linha(std::move(celulas), 10), 10, 3, 10, 3);
}

// --- items ----------------------------------------------------------------------------------

QString ReceiptVendaTextos::quantidade(double qtd)
{
    // The 'f' format avoids exponent notation, and the shortest precision gives just the digits
    // that read back as the same double, so 0.255 does not show its binary rounding.
    QString t = QString::number(qtd, 'f', QLocale::FloatingPointShortest);
    // Zeros are cut only behind a decimal point, so 10 does not shrink to 1.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace ReceiptPdf {
namespace {

// Good for a single build, which moves out_ away. The sale is held by reference and must outlive
// the builder.
class ItensBuilder {
public:
    explicit ItensBuilder(const VendaDto& venda) : venda_(venda), colunas_(ReceiptVendaTableRow::novaTabela()) {}

    Blocos build()
    {
        out_.push_back(ReceiptVendaTableRow(colunas_, QStringLiteral("Descrição"), QStringLiteral("Qtd"), QStringLiteral("Un"),
                                            QStringLiteral("Vl Unit"), QStringLiteral("Vl Total"), true)
                           .build());
        out_.push_back(divisor());
        // Ids of the compositions already printed. Several items can point to one composition,
        // which must appear as one row with one price.
        std::set<QString> impressas;
        for (const VendaItemDto& item : AgruparItens::agruparItensVenda(venda_.vendaItens, venda_.composicoes)) {
            if (item.cancelado) continue;
            if (!item.idVendaItemComposicao) {
                linhaValores(item.descricao, item.unidade, item.qtd, item.valorUnitario, item.valorTotalBruto, item.descontoReais);
                for (const auto& c : item.vendaItemComplementoItems) complemento(c, item.qtd);
                observacao(item.observacao);
                continue;
            }
            const QString& id = *item.idVendaItemComposicao;
            if (impressas.count(id)) continue;
            const auto composicao = std::find_if(venda_.composicoes.begin(), venda_.composicoes.end(),
                                                 [&](const VendaItemComposicaoDto& c) { return c.base.id == id; });
            if (composicao == venda_.composicoes.end())
                throw AppException(QStringLiteral("Não foi possível gerar o comprovante: a composição do item \"%1\" não está na venda.")
                                       .arg(item.descricao.value_or(QString())));
            const VendaItemComposicaoDto& c = *composicao;
            linhaValores(c.descricao, c.unidade, c.qtd, c.valorUnitario, c.valorTotalBruto, c.descontoReais);
            // Flavours count as equal shares of the composition: with two items the lines start
            // with 1/2, with three 1/3.
            const QString fracao = QStringLiteral("    1/%1 ").arg(c.itens.size());
            for (const VendaItemDto& sabor : c.itens) pequena(fracao + sabor.descricao.value_or(QString()));
            for (const auto& comp : c.complementosItens()) complemento(comp, c.qtd);
            observacao(c.observacao);
            impressas.insert(id);
        }
        out_.push_back(divisor());
        return std::move(out_);
    }

private:
    // The row shows the gross total and a discount follows on its own small line: 10,00 with 1,50
    // off prints 10,00 and then - 1,50.
    void linhaValores(const std::optional<QString>& descricao, const std::optional<QString>& unidade, double qtd, double valorUnitario,
                      double valorTotalBruto, double descontoReais)
    {
        out_.push_back(ReceiptVendaTableRow(colunas_, descricao.value_or(QString()), ReceiptVendaTextos::quantidade(qtd),
                                            unidade.value_or(QString()), DoubleExtension::moneyWithoutSymbol(valorUnitario), DoubleExtension::moneyWithoutSymbol(valorTotalBruto))
                           .build());
        if (descontoReais > 0)
            out_.push_back(ReceiptVendaSpacedRow(QStringLiteral(" Desconto"), QStringLiteral("- ") + DoubleExtension::moneyWithoutSymbol(descontoReais),
                                                 std::nullopt, false, true)
                               .build());
    }

    void complemento(const VendaItemComplementoItemDto& c, double qtd)
    {
        // A removed add-on stays out, as on the printed receipt.
        if (c.base.dataHoraDeletado) return;
        QString t = QStringLiteral("+ ") + c.descricao.value_or(QString());
        // The add-on's price is per unit of the item: 1.50 on a quantity of 2 shows 3.00. One
        // without a positive price shows its name alone.
        if (c.preco > 0) t += QStringLiteral(" (") + DoubleExtension::money(c.preco * qtd) + QLatin1Char(')');
        pequena(t);
    }

    void observacao(const std::optional<QString>& obs)
    {
        if (preenchido(obs)) pequena(QStringLiteral("+ ") + *obs);
    }

    void pequena(const QString& t) { out_.push_back(ReceiptVendaSpacedRow(t, QString(), std::nullopt, false, true).build()); }

    const VendaDto& venda_;
    std::shared_ptr<ReceiptVendaTableRow::Colunas> colunas_;
    Blocos out_;
};

}  // namespace
}  // namespace ReceiptPdf

ReceiptPdf::Blocos ReceiptVendaPdfWidget::build() const { return ReceiptPdf::ItensBuilder(venda_).build(); }

ReceiptPdf::Blocos ReceiptVendaTotais::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    const auto valor = [&](const QString& label, double v, bool bold = false) {
        out.push_back(ReceiptVendaSpacedRow(label, DoubleExtension::moneyWithoutSymbol(v), std::nullopt, bold).build());
    };
    // The subtotal appears only when it differs from valorTotal; the comparison is exact, with no
    // tolerance for rounding.
    if (venda_.valorTotalLiquidoItens != venda_.valorTotal) valor(QStringLiteral("Sub Total R$"), venda_.valorTotalLiquidoItens);
    if (venda_.delivery && venda_.delivery->taxaEntrega && venda_.delivery->taxaEntrega->valor > 0)
        valor(QStringLiteral("Taxa de entrega R$"), venda_.delivery->taxaEntrega->valor);
    for (const auto& taxa : venda_.taxasServico)
        if (taxa.selecionada) valor(taxa.nome, taxa.valorTotal);
    if (venda_.descontoReais > 0) valor(QStringLiteral("Desconto R$"), venda_.descontoReais);
    valor(QStringLiteral("TOTAL R$"), venda_.valorTotalLiquido, true);
    out.push_back(espaco(10));

    // The heading waits for the first payment that passes the filter, so a sale with no positive,
    // undeleted payment gets none.
    bool cabecalho = false;
    for (const auto& p : venda_.pagamento.formasPagamento) {
        if (p.valorVenda <= 0 || p.base.dataHoraDeletado) continue;
        if (!cabecalho) {
            out.push_back(ReceiptVendaSpacedRow(QStringLiteral("Forma pagamento"), QStringLiteral("Valor pago")).build());
            cabecalho = true;
        }
        // The card brand takes the subtitle's place under the name of the payment form.
        out.push_back(ReceiptVendaSpacedRow(p.formaPagamento ? FormaPagamento::descricao(*p.formaPagamento) : QString(),
                                            DoubleExtension::moneyWithoutSymbol(p.valorVenda),
                                            p.bandeiraCartao ? BandeiraCartao::descricao(*p.bandeiraCartao) : QString())
                          .build());
    }
    if (venda_.valorTroco > 0) valor(QStringLiteral("Troco R$"), venda_.valorTroco);
    return out;
}

void ReceiptPdf::tituloEClienteDaVenda(Blocos& out, const QString& titulo, const VendaDto& venda, bool mostrarEndereco)
{
    out.push_back(ReceiptTitle(titulo).build());
    if (venda.numeroAtendimento) out.push_back(ReceiptTitle(QStringLiteral("Nro. atendimento %1").arg(*venda.numeroAtendimento)).build());
    if (venda.cliente) out.push_back(ReceiptClienteBloco(*venda.cliente, mostrarEndereco).build());
}

ReceiptPdf::Blocos ComprovanteNaoFiscalBody::build() const
{
    using namespace ReceiptPdf;
    Blocos out;
    tituloEClienteDaVenda(out, QStringLiteral("VENDA ") + venda_.codigoVendaDisplay(), venda_, true);
    // Divides the customer from the items; without a customer the title is followed directly by
    // the table heading.
    if (venda_.cliente) out.push_back(divisor());
    for (BlocoPtr& b : ReceiptVendaPdfWidget(venda_).build()) out.push_back(std::move(b));
    for (BlocoPtr& b : ReceiptVendaTotais(venda_).build()) out.push_back(std::move(b));
    return out;
}

// The date is ignored, so a sale keeps one file name; without an id it is venda_n.pdf.
QString ReceiptComprovanteNaoFiscalVenda::fileName(const QDateTime&) const
{
    return QStringLiteral("venda_n") + venda_.base.id.value_or(QString()) + QStringLiteral(".pdf");
}

// A sale without a note still gets the thanks, preceded by the two line breaks.
std::optional<QString> ReceiptComprovanteNaoFiscalVenda::observacaoRodape() const
{
    return venda_.observacao.value_or(QString()) + QStringLiteral("\n\nObrigado, volte sempre!");
}
