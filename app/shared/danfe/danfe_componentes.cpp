/*
 * Turns the NF-e data in a DanfeContexto into printable elements for the five sections of the
 * document, in one of two layouts: the A4 page when a4() is true, the receipt otherwise. The
 * helpers compose DanfeBloco closures; calling one with a width measures its texts and returns a
 * DanfeElemento holding a height and a paint function that runs later. What painting needs is
 * therefore captured by value or held in shared pointers, while the theme is captured by reference
 * and must outlive the blocks. The build() methods at the end pick the layout, and those of the
 * totals and of the document information return nothing for A4, whose header already carries that
 * data.
 */
#include "shared/danfe/danfe_componentes.h"

#include <array>

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include "fiskaro/src/campo/to_nfe.h"
#include "shared/danfe/danfe_dados.h"
#include "shared/danfe/danfe_codigos.h"
#include "shared/danfe/danfe_format.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

using namespace DanfeVisual;
using fiskaro::Texto;

namespace {

using A = DanfeAlinhamento;

// An absent field and an empty one come out the same here, so callers can concatenate or compare
// without testing the optional first.
QString txt(const Texto& t) { return t.value_or(QString()); }
double num(const Texto& t) { return fiskaro::lerDecimalOuZero(t); }
// Tests for emptiness alone: a text made of blanks still counts as filled. Where blanks must not
// count, the callers trim first or use notIsNullOrWhiteSpace.
bool preenchido(const Texto& t) { return t && !t->isEmpty(); }

// Precondition for the whole file: infNFe is set, and so is its ide group, since both are
// dereferenced directly. The other groups (emitente, dest, total, transp, pag, infAdic) may be
// absent and are tested where they are used.
const fiskaro::InfNFe& inf(const DanfeContexto& c) { return *c.danfe.nfe.infNFe; }
const fiskaro::Ide& ide(const DanfeContexto& c) { return *inf(c).ide; }
// Returned by value because a note without totals needs a default-constructed group that no caller
// owns. Callers can then read its fields without testing two levels of optionals.
fiskaro::ICMSTot icmsTot(const DanfeContexto& c)
{
    const auto& t = inf(c).total;
    return t && t->ICMSTot ? *t->ICMSTot : fiskaro::ICMSTot();
}

// Empty parts are left out before joining, so no stray separators appear: "Rua A", an absent
// number and "Centro" give "Rua A, Centro".
QString juntar(std::initializer_list<Texto> partes)
{
    QStringList l;
    for (const Texto& p : partes)
        if (preenchido(p)) l << *p;
    return l.join(QStringLiteral(", "));
}

QString enderecoEmitente(const DanfeContexto& c)
{
    const auto& e = inf(c).emitente;
    if (!e || !e->enderEmit) return {};
    const auto& a = *e->enderEmit;
    return juntar({a.xLgr, a.nro, a.xBairro, a.xMun, a.UF});
}

QString enderecoDestinatario(const fiskaro::EnderDest& a) { return juntar({a.xLgr, a.nro, a.xBairro, a.xMun, a.UF}); }

// CNPJ first, else CPF; empty when neither is there.
QString documento(const Texto& cnpj, const Texto& cpf)
{
    if (preenchido(cnpj)) return Mask::cnpjOrCpf(*cnpj);
    if (preenchido(cpf)) return Mask::cnpjOrCpf(*cpf);
    return {};
}

// Only the emission type "9" brings the contingency notices; any other value, or none, is laid out
// as a normally authorised note. An absent field compares as empty text and so gives false.
bool contingencia(const DanfeContexto& c) { return txt(ide(c).tpEmis) == QLatin1String("9"); }
bool homologacao(const DanfeContexto& c) { return txt(ide(c).tpAmb) == QLatin1String("2"); }

const QString kHomologacao = QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
const QString kContingencia = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
const QString kPendente = QStringLiteral("Pendente de autorização");

// The derived values of one item line.
struct Item {
    // A reference, not a copy: an Item is a short-lived view made inside the loop over the det
    // list and must not outlive the line it wraps. Each getter falls back to empty text or zero
    // when the line has no product group.
    const fiskaro::Det& det;
    QString codigo() const { return det.prod ? txt(det.prod->cProd) : QString(); }
    QString descricao() const { return det.prod ? txt(det.prod->xProd) : QString(); }
    QString un() const { return det.prod ? txt(det.prod->uCom) : QString(); }
    double qtd() const { return det.prod ? num(det.prod->qCom) : 0; }
    double valorUnitario() const { return det.prod ? num(det.prod->vUnCom) : 0; }
    // Worked out from price and quantity, not read from the note: 3 units at 2.50 give 7.50. The
    // unrounded double goes on into the net total, and rounding is left to the formatting.
    double valorTotalBruto() const { return valorUnitario() * qtd(); }
    double desconto() const { return det.prod ? num(det.prod->vDesc) : 0; }
    double frete() const { return det.prod ? num(det.prod->vFrete) : 0; }
    double acrescimo() const { return det.prod ? num(det.prod->vOutro) : 0; }
    // Discount lowers the amount, freight and surcharge raise it: 7.50 gross with 0.50 discount,
    // 1.00 freight and no surcharge gives 8.00.
    double valorTotalLiquido() const { return valorTotalBruto() - desconto() + frete() + acrescimo(); }
};

// The single switch between the two layouts. Model "55" selects A4, and whatever else the model
// function returns falls through to the receipt, so a further model would need a decision here.
bool a4(const DanfeContexto& c) { return DanfeDados::modelo(c.danfe.nfe) == QLatin1String("55"); }

// Every block is measured at the same full width, and the order of the list becomes the order of
// the elements.
DanfeElementos elementos(std::initializer_list<DanfeBloco> blocos, double largura)
{
    DanfeElementos out;
    for (const DanfeBloco& b : blocos) out.push_back(b(largura));
    return out;
}

// ---- A4 ----

QString modFreteTexto(const Texto& modFrete)
{
    static const QHash<QString, QString> textos{
        {QStringLiteral("0"), QStringLiteral("0 - Remetente (CIF)")},     {QStringLiteral("1"), QStringLiteral("1 - Destinatário (FOB)")},
        {QStringLiteral("2"), QStringLiteral("2 - Terceiros")},           {QStringLiteral("3"), QStringLiteral("3 - Próprio Remetente")},
        {QStringLiteral("4"), QStringLiteral("4 - Próprio Destinatário")}, {QStringLiteral("9"), QStringLiteral("9 - Sem Frete")},
    };
    // A code missing from the table is printed as it stands, so "7" shows as "7" instead of
    // vanishing; an absent field gives empty text.
    return modFrete ? textos.value(*modFrete, *modFrete) : QString();
}

// BC, value and rate of the item's own ICMS choice; "0,00" where it has none.
std::array<QString, 3> icmsDoItem(const fiskaro::Det& det)
{
    // Starting from three zeros means that the early return and the catch below both leave
    // printable figures.
    std::array<QString, 3> out{DanfeFormat::money(0), DanfeFormat::money(0), DanfeFormat::money(0)};
    if (!det.imposto || !det.imposto->ICMS || !det.imposto->ICMS->item) return out;
    try {
        // The ICMS group is one of several alternatives with different fields. Writing it back to
        // XML lets the three values be looked up by tag name, without a branch for each
        // alternative. It happens before the array is filled, so a throw from build() leaves all
        // the zeros in place.
        const fiskaro::XmlElement e = det.imposto->ICMS->item->build();
        // The order is a contract with itensA4, which prints index 0 as the base, 1 as the value
        // and 2 as the rate.
        const char* campos[] = {"vBC", "vICMS", "pICMS"};
        for (int i = 0; i < 3; ++i) out[static_cast<size_t>(i)] = DanfeFormat::money(num(e.childText(QString::fromLatin1(campos[i]))));
    } catch (const std::exception&) {
        // A choice that cannot be written back shows no figures.
    }
    return out;
}

DanfeBloco caixaEmitente(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const auto& e = inf(c).emitente;
    const QString nome = e ? txt(e->xNome) : QString();
    QString endereco = enderecoEmitente(c);
    // The postcode and phone labels belong to the address group: with the group they are printed
    // even if their values are empty, without it neither appears.
    if (e && e->enderEmit) {
        endereco += QStringLiteral(" - CEP: ") + txt(e->enderEmit->CEP);
        endereco += QStringLiteral(" - Fone: ") + txt(e->enderEmit->fone);
    }
    // Name and address are captured by value because the block runs after this function has
    // returned. The two paragraphs are measured once here and shared with the paint function, so
    // copies of the element do not lay them out again.
    DanfeBloco interno = [&tema, nome, endereco](double largura) {
        auto n = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{nome, tema.fonte(10, true)}}, largura, A::centro);
        auto l = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{endereco, tema.fonte()}}, largura, A::centro);
        // The 60 given to the frame below less its 2 on both sides. The two calls must change
        // together, or the address no longer sits on the lower edge of the frame.
        constexpr double interna = 56;
        return DanfeElemento{interna, [n, l](QPainter& p, double x, double y) {
                                 p.setPen(Qt::black);
                                 // The address is anchored to the bottom and the name is centred
                                 // in what remains above it. With an address 16 high, 40 remain,
                                 // and a name 12 high starts 14 below the top. The max keeps a
                                 // name taller than that space from starting above the box.
                                 const double livre = interna - l->altura();
                                 n->pintar(p, x, y + std::max(0.0, (livre - n->altura()) / 2), y + livre);
                                 l->pintar(p, x, y + livre);
                             }};
    };
    return quadro(interno, 60, 2);
}

// The page number and page count are written into the text when this block is made, so the header
// has to be built again for each page with that page's context.
DanfeBloco caixaDanfe(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const QString numero = DanfeFormat::numeroNota(ide(c).nNF);
    const QString serie = txt(ide(c).serie);
    const QString tpNF = txt(ide(c).tpNF);
    const int paginas = c.paginas;
    // The entry/exit legend with a small square beside it that holds the operation type. Both are
    // placed as one group, so the label's used width must be known before anything can be centred.
    DanfeBloco tipo = [&tema, tpNF](double largura) {
        auto rotulo = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{QStringLiteral("0 - ENTRADA\n1 - SAÍDA"), tema.fonte()}},
                                                       largura);
        auto valor = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{tpNF, tema.fonte(8, true)}}, 12, A::centro);
        const double wRotulo = rotulo->larguraUsada();
        // Label, a gap of 6 and the square of 12. A label 42 wide makes a group of 60, which in a
        // width of 100 starts 20 from the left. The same 6 and 12 place the square in the paint
        // function below.
        const double total = wRotulo + 6 + 12;
        // The taller of legend and square sets the height, and each is then centred in it, so the
        // square stays level with the middle of the two-line legend.
        const double h = std::max(rotulo->altura(), 12.0);
        return DanfeElemento{h, [rotulo, valor, largura, total, wRotulo, h](QPainter& p, double x, double y) {
                                 const double x0 = x + (largura - total) / 2;
                                 p.setPen(Qt::black);
                                 rotulo->pintar(p, x0, y + (h - rotulo->altura()) / 2);
                                 p.setPen(QPen(Qt::black, kLinha));
                                 p.setBrush(Qt::NoBrush);
                                 const QRectF moldura(x0 + wRotulo + 6, y + (h - 12) / 2, 12, 12);
                                 p.drawRect(moldura);
                                 p.setPen(Qt::black);
                                 valor->pintar(p, moldura.x(), moldura.y() + (12 - valor->altura()) / 2);
                             }};
    };
    auto centrado = [&tema](const QString& s, double tamanho, bool negrito) {
        return texto(tema, {{s, tema.fonte(tamanho, negrito)}}, A::centro);
    };
    DanfeBloco conteudo = coluna({
        centrado(QStringLiteral("DANFE"), 9, true),
        centrado(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), 0, false),
        espaco(1),
        tipo,
        espaco(1),
        centrado(QStringLiteral("Nº ") + numero, 7, true),
        centrado(QStringLiteral("SÉRIE: ") + serie, 7, true),
        centrado(QStringLiteral("PÁGINA %1 de %2").arg(c.pagina).arg(paginas), 7, true),
    });
    return [conteudo](double largura) {
        // Measured 4 narrower and painted 2 further in, which leaves the same margin left and
        // right.
        DanfeElemento e = conteudo(largura - 4);
        // The element reports a fixed height of 62 whatever its content measures. Shorter content
        // is centred in it, and taller content starts at the top edge, since the offset is clamped
        // at zero.
        return DanfeElemento{62, [e](QPainter& p, double x, double y) { e.pintar(p, x + 2, y + std::max(0.0, (62 - e.altura) / 2)); }};
    };
}

DanfeBloco caixaChave(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const QString chave = inf(c).chaveAcesso();
    DanfeBloco barras = desenho(15, [chave](QPainter& p, const DanfeRetangulo& r) {
        // A quiet zone of ten modules on each side keeps the frame from reading as a bar.
        const double modulos = 11.0 * (chave.size() / 2 + 3) + 2 + 20;
        // The width of one module. A Code 128 symbol has 11 modules and the stop has 2 more; the 3
        // stands for start, check and stop. A key of 44 digits gives 22 pairs, so 11 * 25 + 2 =
        // 277, plus 20 of quiet zone is 297. In a width of 297 a module is 1, and the bars take
        // the middle 277. A different encoding in pintarCode128C would need this count changed
        // too.
        const double m = r.largura / modulos;
        DanfeCodigos::pintarCode128C(p, QRectF(r.x + 10 * m, r.y, r.largura - 20 * m, r.altura), chave);
    });
    DanfeBloco conteudo = coluna({
        texto(tema, {{QStringLiteral("CONTROLE DO FISCO"), tema.fonte()}}, A::centro),
        espaco(1),
        barras,
        espaco(2),
        quadroComTituloEconteudo(tema, QStringLiteral("CHAVE DE ACESSO"), StringExtension::wordWrap(chave), 15, A::centro, true),
        espaco(1),
        texto(tema,
              {{QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no site da Sefaz Autorizadora"),
                tema.fonte()}},
              A::centro),
    });
    return quadro(conteudo, 64, 2);
}

// Builds the page header as a list of rows from top to bottom: stub, cut line, issuer boxes,
// recipient, tax totals, carrier and volumes. The number before each block in a row is its share
// of the row's width.
DanfeElementos cabecalhoA4(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const fiskaro::InfNFe& i = inf(c);
    const fiskaro::Ide& d = ide(c);
    const fiskaro::ICMSTot tot = icmsTot(c);
    const QString numero = DanfeFormat::numeroNota(d.nNF);
    const QString serie = txt(d.serie);
    const QString emissao = DanfeFormat::date(DanfeFormat::dataHoraLocal(d.dhEmi), false);
    const QString nomeEmitente = i.emitente ? txt(i.emitente->xNome) : QString();
    const QString nomeDest = i.dest ? txt(i.dest->xNome) : QString();
    // The defaults describe the ordinary field box, left-aligned, 15 high and not bold, so the
    // calls below name just what differs from that.
    auto titulado = [&tema](const QString& t, const QString& v, A a = A::esquerda, double h = 15, bool negrito = false) {
        return quadroComTituloEconteudo(tema, t, v, h, a, negrito);
    };
    auto m = [&](const Texto& v) { return DanfeFormat::money(num(v)); };

    const QString canhoto = QStringLiteral("RECEBEMOS DE ") + nomeEmitente +
                            QStringLiteral(" OS PRODUTOS/SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO\nEMISSÃO: ") + emissao +
                            QStringLiteral(" DESTINATÁRIO: ") + nomeDest + QStringLiteral(" TOTAL: R$ ") + m(tot.vNF);
    // The tear-off stub shares its width five parts to one between the receipt text and the note
    // number. The left part stacks two rows, and the number box is made 34 high to stand beside
    // both.
    DanfeBloco stub = linha({
        {5, coluna({quadro(texto(tema, {{canhoto, tema.fonte()}}), 15, 1),
                    linha({{1, titulado(QStringLiteral("DATA DE RECEBIMENTO"), {})},
                           {3, titulado(QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {})}})})},
        {1, titulado(QStringLiteral("NF-e"), QStringLiteral("\nNº ") + numero + QStringLiteral("\nSÉRIE: ") + serie, A::centro, 34, true)},
    });
    // The dashed cut line runs through the middle of a band 9 high, which keeps the stub and the
    // issuer boxes apart.
    DanfeBloco corte = desenho(9, [](QPainter& p, const DanfeRetangulo& r) {
        QPen pen(Qt::black, kLinha, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(r.x, r.y + r.altura / 2), QPointF(r.x + r.largura, r.y + r.altura / 2));
    });

    QString protocolo = c.danfe.protocolo ? txt(c.danfe.protocolo->nProt) : QString();
    const QDateTime recebimento = DanfeFormat::dataHoraLocal(c.danfe.protocolo ? c.danfe.protocolo->dhRecbto : std::nullopt);
    // The time is added after the protocol number with one blank. If the date is invalid, toString
    // gives empty text, so just the number and the blank remain.
    protocolo += QLatin1Char(' ') + recebimento.toString(QStringLiteral("dd/MM/yy HH:mm:ss"));

    const auto& e = i.emitente;
    const auto& dest = i.dest;
    // A default group stands in for a missing one, so the rows below can read its fields without
    // tests and show empty boxes. The carrier is handled the same way further down.
    const fiskaro::EnderDest enderDest = dest && dest->enderDest ? *dest->enderDest : fiskaro::EnderDest();
    const QDateTime saida = DanfeFormat::dataHoraLocal(d.dhSaiEnt);
    const auto& transp = i.transp;
    const fiskaro::Transporta transporta = transp && transp->transporta ? *transp->transporta : fiskaro::Transporta();

    std::vector<DanfeBloco> blocos{stub, corte};
    // The notice is an extra row, so the header of a note from the test environment is taller than
    // that of a production note. Code that divides the page must use the measured heights, not a
    // constant.
    if (homologacao(c)) blocos.push_back(texto(tema, {{kHomologacao, tema.fonte(10, true)}}, A::centro));
    blocos.push_back(linha({{5, caixaEmitente(c)}, {3, caixaDanfe(c)}, {5, caixaChave(c)}}));
    blocos.push_back(linha({{6, titulado(QStringLiteral("NATUREZA DA OPERAÇÃO"), txt(d.natOp))},
                            {4, titulado(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo, A::centro)}}));
    blocos.push_back(linha({{1, titulado(QStringLiteral("INSCRIÇÃO ESTADUAL"), e ? txt(e->IE) : QString())},
                            {1, titulado(QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBS. TRIB"), e ? txt(e->IEST) : QString())},
                            {1, titulado(QStringLiteral("CNPJ/CPF"), e ? documento(e->CNPJ, e->CPF) : QString())}}));
    blocos.push_back(tituloSeparador(tema, QStringLiteral("DESTINATÁRIO/REMETENTE")));
    blocos.push_back(linha({{6, titulado(QStringLiteral("NOME/RAZÃO SOCIAL"), nomeDest)},
                            {2, titulado(QStringLiteral("CNPJ/CPF"), dest ? documento(dest->CNPJ, dest->CPF) : QString())},
                            {2, titulado(QStringLiteral("DATA DA EMISSÃO"), emissao)}}));
    // Only street, number and complement go here, because district, town and state have boxes of
    // their own. That is why the joined address of enderecoDestinatario is not used.
    blocos.push_back(linha({{4, titulado(QStringLiteral("ENDEREÇO"), juntar({enderDest.xLgr, enderDest.nro, enderDest.xCpl}))},
                            {2, titulado(QStringLiteral("BAIRRO/DISTRITO"), txt(enderDest.xBairro))},
                            {2, titulado(QStringLiteral("CEP"), txt(enderDest.CEP))},
                            {2, titulado(QStringLiteral("DATA DE ENTRADA/SAÍDA"), DanfeFormat::date(saida, false))}}));
    blocos.push_back(linha({{4, titulado(QStringLiteral("MUNICÍPIO"), txt(enderDest.xMun))},
                            {2, titulado(QStringLiteral("FONE/FAX"), txt(enderDest.fone))},
                            {1, titulado(QStringLiteral("UF"), txt(enderDest.UF))},
                            {2, titulado(QStringLiteral("INSCRIÇÃO ESTADUAL"), dest ? txt(dest->IE) : QString())},
                            {2, titulado(QStringLiteral("HORA DE ENTRADA/SAÍDA"), saida.toString(QStringLiteral("HH:mm:ss")))}}));
    blocos.push_back(tituloSeparador(tema, QStringLiteral("CÁLCULO DO IMPOSTO")));
    blocos.push_back(linha({{1, titulado(QStringLiteral("BASE CÁLCULO DO ICMS"), m(tot.vBC))},
                            {1, titulado(QStringLiteral("VALOR DO ICMS"), m(tot.vICMS))},
                            {1, titulado(QStringLiteral("BASE CÁLCULO DO ICMS ST"), m(tot.vBCST))},
                            {1, titulado(QStringLiteral("VALOR DO ICMS ST"), m(tot.vST))},
                            {1, titulado(QStringLiteral("VALOR FCP ST"), m(tot.vFCPST))},
                            {1, titulado(QStringLiteral("VALOR TOTAL DOS PRODUTOS"), m(tot.vProd))}}));
    blocos.push_back(linha({{1, titulado(QStringLiteral("VALOR DO FRETE"), m(tot.vFrete))},
                            {1, titulado(QStringLiteral("VALOR DO SEGURO"), m(tot.vSeg))},
                            {1, titulado(QStringLiteral("DESCONTO"), m(tot.vDesc))},
                            {1, titulado(QStringLiteral("OUTRAS DESPESAS ACESSÓRIAS"), m(tot.vOutro))},
                            {1, titulado(QStringLiteral("VALOR DO IPI"), m(tot.vIPI))},
                            {1, titulado(QStringLiteral("VALOR TOTAL DA NOTA"), m(tot.vNF))}}));
    blocos.push_back(tituloSeparador(tema, QStringLiteral("TRANSPORTADOR/VOLUMES TRANSPORTADOS")));
    blocos.push_back(linha({{6, titulado(QStringLiteral("RAZÃO SOCIAL"), txt(transporta.xNome))},
                            {2, titulado(QStringLiteral("FRETE POR CONTA"), modFreteTexto(transp ? transp->modFrete : std::nullopt))},
                            {2, titulado(QStringLiteral("CÓDIGO ANTT"), {})},
                            {2, titulado(QStringLiteral("PLACA DO VEÍCULO"), {})},
                            {1, titulado(QStringLiteral("UF"), {})},
                            {3, titulado(QStringLiteral("CNPJ/CPF"), documento(transporta.CNPJ, transporta.CPF))}}));
    blocos.push_back(linha({{6, titulado(QStringLiteral("ENDEREÇO"), txt(transporta.xEnder))},
                            {6, titulado(QStringLiteral("MUNICÍPIO"), txt(transporta.xMun))},
                            {1, titulado(QStringLiteral("UF"), txt(transporta.UF))},
                            {3, titulado(QStringLiteral("INSCRIÇÃO ESTADUAL"), txt(transporta.IE))}}));
    std::vector<std::pair<int, DanfeBloco>> volumes;
    for (const char* t : {"QUANTIDADE", "ESPÉCIE", "MARCA", "NUMERAÇÃO", "PESO BRUTO", "PESO LÍQUIDO"})
        volumes.emplace_back(1, titulado(QString::fromUtf8(t), {}));
    blocos.push_back(linha(std::move(volumes)));

    DanfeElementos out;
    // Up to here the blocks were merely descriptions; this call fixes their width and measures
    // them. Each row stays an element of its own in the result.
    for (const DanfeBloco& b : blocos) out.push_back(b(c.largura));
    return out;
}

DanfeElementos itensA4(const DanfeContexto& c)
{
    DanfeTabela tabela;
    // Title and width weight of each column. The weights add up to 47, so the description gets
    // 15/47, about a third of the table. The cells below repeat the same weights in the same
    // order, and a change to one list without the other would shift the columns against their
    // titles.
    const std::pair<const char*, int> colunas[] = {
        {"CÓDIGO", 2}, {"DESCRIÇÃO DOS PRODUTOS/SERVIÇOS", 15}, {"NCM/SH", 3}, {"CSOSN", 2}, {"CFOP", 2},
        {"UNID.", 2},  {"QTD.", 2},   {"VLR.\nUNIT.", 3},  {"VLR.\nTOT. BRUT.", 3}, {"DESC.", 3},
        {"VLR.\nTOT. LIQ.", 3}, {"BC ICMS.", 3}, {"VLR.\nICMS", 2}, {"ALÍQ.\nICMS", 2},
    };
    for (const auto& [titulo, peso] : colunas) tabela.cabecalho.push_back(DanfeColuna{QString::fromUtf8(titulo), peso, std::nullopt, std::nullopt});
    tabela.corpo.reserve(inf(c).det.size());
    for (const fiskaro::Det& det : inf(c).det) {
        const Item item{det};
        const std::array<QString, 3> icms = icmsDoItem(det);
        // The tax situation code is asked of the ICMS alternative itself. A line without tax data
        // gets an empty cell, while its ICMS figures print as zero.
        const QString cst = det.imposto && det.imposto->ICMS && det.imposto->ICMS->item ? txt(det.imposto->ICMS->item->CsosnCst()) : QString();
        auto d = [](QString v, int peso, A a) { return DanfeColuna{std::move(v), peso, a, std::nullopt}; };
        // The cells follow the order of the titles above by position alone; nothing checks that
        // the two lists agree.
        tabela.corpo.push_back(DanfeLinha{
            d(item.codigo(), 2, A::centro),
            d(item.descricao(), 15, A::esquerda),
            d(det.prod ? txt(det.prod->NCM) : QString(), 3, A::centro),
            d(cst, 2, A::centro),
            d(det.prod ? txt(det.prod->CFOP) : QString(), 2, A::centro),
            d(item.un(), 2, A::centro),
            d(DoubleExtension::formatted(item.qtd()), 2, A::direita),
            d(DanfeFormat::money(item.valorUnitario()), 3, A::direita),
            d(DanfeFormat::money(item.valorTotalBruto()), 3, A::direita),
            d(DanfeFormat::money(item.desconto()), 3, A::direita),
            d(DanfeFormat::money(item.valorTotalLiquido()), 3, A::direita),
            d(icms[0], 3, A::direita),
            d(icms[1], 2, A::direita),
            d(icms[2], 2, A::direita),
        });
    }
    // The result is one flat list, the section title first and then the elements the table
    // returns, moved over and not copied. The reserve of two extra places is a hint for capacity,
    // not a limit.
    DanfeElementos out;
    out.reserve(tabela.corpo.size() + 2);
    out.push_back(tituloSeparador(c.tema, QStringLiteral("DADOS DOS PRODUTOS/SERVIÇOS"))(c.largura));
    DanfeElementos linhas = tabela.build(c.tema, c.largura);
    for (DanfeElemento& e : linhas) out.push_back(std::move(e));
    return out;
}

// Line breaks and tabs are removed, not replaced by blanks, so "A\nB" becomes "AB". The notes can
// then run on as one paragraph in their box.
QString semQuebras(const QString& s)
{
    QString out = s;
    out.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    return out.trimmed();
}

DanfeElementos rodapeA4(const DanfeContexto& c)
{
    QStringList info, fisco;
    if (const auto& a = inf(c).infAdic) {
        // The clean text is tested as well as the raw one: a note made of nothing but line breaks
        // is filled, yet would add a stray blank to the joined text.
        for (const Texto& t : {a->infAdFisco, a->infCpl})
            if (preenchido(t) && !semQuebras(*t).isEmpty()) info << semQuebras(*t);
        for (const fiskaro::ObsCont& o : a->obsCont)
            if (preenchido(o.xTexto) && !semQuebras(*o.xTexto).isEmpty()) info << semQuebras(*o.xTexto);
        // These texts are joined as they stand, so line breaks inside them survive, unlike those
        // of the complementary notes above.
        for (const fiskaro::ObsFisco& o : a->obsFisco)
            if (preenchido(o.xTexto)) fisco << *o.xTexto;
    }
    // The two boxes are equally wide and fixed at 90 high, so this footer takes the same room
    // whatever the length of the notes.
    return elementos({espaco(3),
                      linha({{1, quadroComTituloEconteudo(c.tema, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), info.join(QLatin1Char(' ')), 90)},
                             {1, quadroComTituloEconteudo(c.tema, QStringLiteral("RESERVADO AO FISCO"), fisco.join(QLatin1Char(' ')), 90)}})},
                     c.largura);
}

// ---- NFC-e ----

constexpr double kQr = 200;
constexpr double kEntre = 10;  // between neighbouring texts of a spread row

// Texts on the left and on the right of one row; the left part takes what the right leaves, and
// its last text (a description) may wrap to `maxLinhas`.
DanfeBloco espalhada(const DanfeTema& tema, std::vector<DanfeTrecho> esquerda, std::vector<DanfeTrecho> direita, int maxLinhas = 1)
{
    // The texts are moved into the closure because measuring waits for the width, which the caller
    // does not know yet.
    return [&tema, esquerda = std::move(esquerda), direita = std::move(direita), maxLinhas](double largura) {
        // A measured text with its offset from the left edge of the row; the paint function adds
        // the row's own position.
        struct Peca {
            DanfeParagrafo texto;
            double x;
        };
        auto pecas = std::make_shared<std::vector<Peca>>();
        // The right side is measured first, since its texts keep their natural width. Four texts
        // of 30 with three gaps of 10 take 150.
        double wDireita = 0;
        for (const DanfeTrecho& t : direita) wDireita += tema.metricas(t.fonte).horizontalAdvance(t.texto);
        if (!direita.empty()) wDireita += kEntre * static_cast<double>(direita.size() - 1);
        // In a row of 500 with 150 on the right, 340 remain for the left once the gap between the
        // sides is taken off. The floor of 20 keeps the width positive when the right side fills
        // the row.
        const double wEsquerda = std::max(20.0, largura - wDireita - kEntre);
        double x = 0, h = 0;
        for (size_t i = 0; i < esquerda.size(); ++i) {
            const bool ultimo = i + 1 == esquerda.size();
            // Every left text but the last takes its natural width, and the last takes the rest.
            // With 340 available and a code 50 wide, the next text starts at 60 and may be 280
            // wide.
            const double w = ultimo ? std::max(10.0, wEsquerda - x) : tema.metricas(esquerda[i].fonte).horizontalAdvance(esquerda[i].texto);
            // A text measured at its exact width gets one unit more, so rounding does not make it
            // wrap. The last one already has its limit and is the one that may use more than a
            // single line.
            pecas->push_back(Peca{DanfeParagrafo(tema, {esquerda[i]}, w + (ultimo ? 0 : 1), A::esquerda, ultimo ? maxLinhas : 1), x});
            h = std::max(h, pecas->back().texto.altura());
            x += w + kEntre;
        }
        // Starting at the row's width less the measured total sets the right side flush with the
        // edge: 500 - 150 = 350 in the example.
        x = largura - wDireita;
        for (const DanfeTrecho& t : direita) {
            const double w = tema.metricas(t.fonte).horizontalAdvance(t.texto);
            pecas->push_back(Peca{DanfeParagrafo(tema, {t}, w + 1), x});
            h = std::max(h, pecas->back().texto.altura());
            x += w + kEntre;
        }
        // The tallest piece gives the row its height and all pieces are painted from the same top,
        // so when the description wraps, the figures stay level with its first line. Copies of the
        // element share the measured pieces.
        return DanfeElemento{h, [pecas](QPainter& p, double x0, double y0) {
                                 p.setPen(Qt::black);
                                 for (const Peca& pc : *pecas) pc.texto.pintar(p, x0 + pc.x, y0);
                             }};
    };
}

// Returns the issuer data as one element, stacked by coluna, in contrast to the A4 header with its
// element per row.
DanfeElementos cabecalhoNfce(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const auto& e = inf(c).emitente;
    QString doc;
    if (e && preenchido(e->CNPJ)) doc = Mask::cnpj(*e->CNPJ);
    else if (e && preenchido(e->CPF)) doc = Mask::cpf(*e->CPF);
    std::vector<DanfeBloco> blocos{
        texto(tema, {{QStringLiteral("CNPJ: ") + doc + QLatin1Char(' '), tema.fonte()}, {e ? txt(e->xNome) : QString(), tema.fonte(0, true)}}, A::centro),
        texto(tema, {{enderecoEmitente(c), tema.fonte()}}, A::centro),
        texto(tema, {{QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), tema.fonte()}}, A::centro),
    };
    // A contingency note has no authorisation to show yet, so the header says so in large type.
    // The notice is repeated beside the QR code by informacoesNfce.
    if (contingencia(c)) {
        blocos.push_back(espaco(kEntre));
        blocos.push_back(texto(tema, {{kContingencia, tema.fonte(25, true)}}, A::centro));
        blocos.push_back(texto(tema, {{kPendente, tema.fonte(20, true)}}, A::centro));
    }
    return {coluna(std::move(blocos))(c.largura)};
}

DanfeElementos itensNfce(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const QFont normal = tema.fonte(), negrito = tema.fonte(0, true), menor = tema.fonte(16);
    DanfeElementos out;
    out.reserve(inf(c).det.size() + 1);
    // The titles go through the same helper as the item rows, so both are flush with the right
    // edge. The columns are not on a common grid: each row spaces its figures by their own widths.
    out.push_back(espalhada(tema, {{QStringLiteral("Código"), negrito}, {QStringLiteral("Descrição"), negrito}},
                            {{QStringLiteral("Qtde"), negrito}, {QStringLiteral("UN"), negrito}, {QStringLiteral("Vl Unit"), negrito},
                             {QStringLiteral("Vl Total"), negrito}})(c.largura));
    for (const fiskaro::Det& det : inf(c).det) {
        const Item item{det};
        // The final 2 lets a long description take a second line. The amount shown is the gross
        // one, since a discount gets its own line below.
        std::vector<DanfeBloco> partes{espalhada(tema, {{item.codigo(), normal}, {item.descricao(), normal}},
                                                 {{DoubleExtension::formatted(item.qtd()), normal},
                                                  {item.un(), normal},
                                                  {DanfeFormat::money(item.valorUnitario()), normal},
                                                  {DanfeFormat::money(item.valorTotalBruto()), normal}},
                                                 2)};
        // The extra text of an item carries several notes divided by " | ": "Sem sal | Bem
        // passado" gives two lines in the smaller font. Empty pieces are passed over.
        if (preenchido(det.infAdProd))
            for (const QString& peca : det.infAdProd->split(QStringLiteral(" | ")))
                if (!peca.isEmpty()) partes.push_back(texto(tema, {{peca, menor}}));
        if (item.desconto() > 0)
            partes.push_back(espalhada(tema, {{QStringLiteral("    Desconto"), menor}}, {{DanfeFormat::money(item.desconto()), menor}}));
        // The row, its notes and its discount form one element, so whoever places the elements
        // cannot part them. With a single part the coluna around it is spared.
        out.push_back(partes.size() == 1 ? partes.front()(c.largura) : coluna(std::move(partes))(c.largura));
    }
    return out;
}

// Discount, surcharge and freight are summed from the item lines, whereas the product total and
// the amount to pay come from the totals group of the note. Item discounts of 1.00 and 0.50 print
// as 1.50.
DanfeElementos totaisNfce(const DanfeTotais& bloco, const DanfeContexto& c)
{
    double desconto = 0, acrescimo = 0, frete = 0;
    for (const fiskaro::Det& det : inf(c).det) {
        const Item i{det};
        desconto += i.desconto();
        acrescimo += i.acrescimo();
        frete += i.frete();
    }
    const fiskaro::ICMSTot tot = icmsTot(c);
    // The item count is the number of lines, not the sum of their quantities: one line with
    // quantity 3 counts as 1.
    std::vector<DanfeBloco> linhas{
        bloco.inlineTotal(QStringLiteral("Qtde. total de itens"), QString::number(inf(c).det.size()), false),
        bloco.inlineTotal(QStringLiteral("Valor total R$"), DanfeFormat::money(num(tot.vProd)), false),
    };
    // Lines that would show zero are left out, so the block grows with what the sale really has.
    if (desconto > 0) linhas.push_back(bloco.inlineTotal(QStringLiteral("Desconto total R$"), DanfeFormat::money(desconto), false));
    if (acrescimo > 0) linhas.push_back(bloco.inlineTotal(QStringLiteral("Acréscimo total R$"), DanfeFormat::money(acrescimo), false));
    if (frete > 0) linhas.push_back(bloco.inlineTotal(QStringLiteral("Frete total R$"), DanfeFormat::money(frete), false));
    linhas.push_back(bloco.inlineTotal(QStringLiteral("Valor a Pagar R$"), DanfeFormat::money(num(tot.vNF)), true));
    linhas.push_back(espaco(kEntre));
    // The caption of the payment list uses the same helper as the amounts, which puts its
    // right-hand title flush with the values below it.
    linhas.push_back(bloco.inlineTotal(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), false));
    const auto& pag = inf(c).pag;
    // One line for each payment, in the order of the note, with the text of
    // FormaPagamento::bandeira as the sublabel. Without a payment group the caption stands alone
    // and the change counts as zero.
    if (pag)
        for (const fiskaro::DetPag& p : pag->detPag)
            linhas.push_back(bloco.inlineTotal(FormaPagamento::descricao(p), FormaPagamento::valor(p), false, FormaPagamento::bandeira(p)));
    const double troco = pag ? num(pag->vTroco) : 0;
    if (troco > 0) linhas.push_back(bloco.inlineTotal(QStringLiteral("Troco R$"), DanfeFormat::money(troco), false));
    return {coluna(std::move(linhas))(c.largura)};
}

std::vector<DanfeTrecho> consumidor(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const auto& dest = inf(c).dest;
    // Returning here means the rest can read dest freely; the unidentified consumer is an ordinary
    // case on a receipt.
    if (!dest) return {{QStringLiteral("Consumidor não identificado"), tema.fonte()}};
    QString rotulo, documento;
    // One document is shown, the first filled of CPF, CNPJ and foreign id. The order differs from
    // documento(), which looks at the CNPJ first.
    if (preenchido(dest->CPF)) {
        rotulo = QStringLiteral("CPF");
        documento = Mask::cpf(*dest->CPF);
    } else if (preenchido(dest->CNPJ)) {
        rotulo = QStringLiteral("CNPJ");
        documento = Mask::cnpj(*dest->CNPJ);
    } else if (preenchido(dest->idEstrangeiro)) {
        rotulo = QStringLiteral("Id. Estrangeiro");
        documento = *dest->idEstrangeiro;
    }
    std::vector<DanfeTrecho> out{{QStringLiteral("CONSUMIDOR - ") + rotulo + QStringLiteral(": ") + documento, tema.fonte(0, true)}};
    if (preenchido(dest->xNome)) {
        QString nome = *dest->xNome + QLatin1Char(' ');
        // The street decides whether an address is shown: without it, district, town and state are
        // left out too. The address also depends on the name, as it is part of the same text.
        if (dest->enderDest && preenchido(dest->enderDest->xLgr)) nome += QStringLiteral(" - ") + enderecoDestinatario(*dest->enderDest);
        out.push_back({nome, tema.fonte()});
    }
    return out;
}

DanfeElementos informacoesNfce(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const auto& supl = c.danfe.nfe.infNFeSupl;
    const QString chave = inf(c).chaveAcesso();
    const QString qr = supl ? txt(supl->qrCode) : QString();
    const fiskaro::Ide& d = ide(c);
    const QFont normal = tema.fonte(), negrito = tema.fonte(0, true);

    std::vector<DanfeBloco> colunaInfo{
        texto(tema, consumidor(c)),
        texto(tema, {{QStringLiteral("NFC-e nº ") + DanfeFormat::numeroNota(d.nNF) + QStringLiteral("   Série ") + txt(d.serie) +
                          QStringLiteral("   ") + DanfeFormat::date(DanfeFormat::dataHoraLocal(d.dhEmi)),
                      negrito}}),
    };
    // The two branches exclude each other: a contingency note shows its pending state, and a
    // normal one its protocol number and authorisation date. With no protocol yet, the labels stay
    // and their values are empty.
    if (contingencia(c)) {
        colunaInfo.push_back(texto(tema, {{QStringLiteral("Via consumidor"), negrito}}));
        colunaInfo.push_back(texto(tema, {{kContingencia, tema.fonte(20, true)}}));
        colunaInfo.push_back(texto(tema, {{kPendente, tema.fonte(20)}}));
    } else {
        const auto& prot = c.danfe.protocolo;
        QString data;
        if (prot && prot->dhRecbto) data = DanfeFormat::date(DanfeFormat::dataHoraLocal(prot->dhRecbto));
        colunaInfo.push_back(texto(tema, {{QStringLiteral("Protocolo de autorização: "), negrito}, {prot ? txt(prot->nProt) : QString(), normal}}, A::centro));
        colunaInfo.push_back(texto(tema, {{QStringLiteral("Data de autorização "), negrito}, {data, normal}}, A::centro));
    }
    // The text is captured by value because drawing happens after this function has returned. The
    // square is always kQr on a side, whatever width the block is given.
    DanfeBloco qrCode = desenho(kQr, [qr](QPainter& p, const DanfeRetangulo& r) { DanfeCodigos::pintarQrCode(p, QRectF(r.x, r.y, kQr, kQr), qr); });
    // Places the code and the information side by side. In a width of 500 the code takes 200, a
    // gap of 20 follows, and the information is measured for 280 and painted from 220. Both
    // offsets come from kQr + 2 * kEntre and must stay equal, or the text would overlap the code
    // or leave the page.
    DanfeBloco lado = [qrCode, info = coluna(std::move(colunaInfo))](double largura) {
        auto q = std::make_shared<DanfeElemento>(qrCode(kQr));
        auto i = std::make_shared<DanfeElemento>(info(largura - kQr - 2 * kEntre));
        // The taller of the two sets the height. Both start at the top, so a long consumer address
        // runs on below the code without moving it.
        return DanfeElemento{std::max(q->altura, i->altura), [q, i](QPainter& p, double x, double y) {
                                 q->pintar(p, x, y);
                                 i->pintar(p, x + kQr + 2 * kEntre, y);
                             }};
    };
    // The state's consultation address, where the key is typed in; the QR code has its own.
    const QString urlChave = supl ? txt(supl->urlChave) : QString();
    return {coluna({
        texto(tema, {{QStringLiteral("Consulte pela Chave de Acesso em"), negrito}}, A::centro),
        texto(tema, {{urlChave, normal}}, A::centro),
        texto(tema, {{StringExtension::wordWrap(chave), normal}}, A::centro),
        espaco(kEntre),
        lado,
    })(c.largura)};
}

// Puts an empty line before the first "#", so what follows starts a paragraph of its own:
// "abc#def" becomes "abc", a blank line and "#def". Later signs are left alone, and a text without
// one comes back unchanged.
QString comLinhaAntesDoCerquilha(const QString& s)
{
    const qsizetype i = s.indexOf(QLatin1Char('#'));
    return i < 0 ? s : s.left(i) + QStringLiteral("\n\n") + s.mid(i);
}

DanfeElementos rodapeNfce(const DanfeContexto& c)
{
    const DanfeTema& tema = c.tema;
    const DanfeDados& r = c.danfe;
    const QFont normal = tema.fonte();
    std::vector<DanfeBloco> blocos;
    if (homologacao(c)) blocos.push_back(texto(tema, {{kHomologacao, normal}}, A::centro));
    blocos.push_back(espaco(kEntre));
    // A message of nothing but white space counts as absent, which also spares the gap after it.
    if (r.mensagemFisco && notIsNullOrWhiteSpace(*r.mensagemFisco)) {
        blocos.push_back(texto(tema, {{*r.mensagemFisco, normal}}, A::centro));
        blocos.push_back(espaco(kEntre));
    }
    blocos.push_back(texto(tema,
                           {{QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): ") +
                                 DoubleExtension::money(num(icmsTot(c).vTotTrib)),
                             normal}},
                           A::centro));
    blocos.push_back(texto(tema, {{QStringLiteral("Fonte: ") + r.fonteNcm, normal}}, A::centro));
    const auto& adic = inf(c).infAdic;
    // This paragraph is added even when there are no complementary notes, in which case its text
    // is empty.
    blocos.push_back(texto(tema, {{comLinhaAntesDoCerquilha(adic ? txt(adic->infCpl) : QString()), tema.fonte(15)}}, A::centro));
    blocos.push_back(espaco(kEntre));
    blocos.push_back(texto(tema, {{QStringLiteral("Obrigado, volte sempre!"), normal}}, A::centro));
    if (r.observacao && notIsNullOrWhiteSpace(*r.observacao)) blocos.push_back(texto(tema, {{QStringLiteral("Obs.: ") + *r.observacao, normal}}));
    // Tests whether a number is present, not its value, so a service number of zero would still be
    // printed.
    if (r.numeroAtendimento)
        blocos.push_back(texto(tema, {{QStringLiteral("Nro. atendimento: ") + QString::number(*r.numeroAtendimento), normal}}));
    return {coluna(std::move(blocos))(c.largura)};
}

}  // namespace

DanfeElementos DanfeCabecalho::build() const { return a4(contexto_) ? cabecalhoA4(contexto_) : cabecalhoNfce(contexto_); }

DanfeElementos DanfeItens::build() const { return a4(contexto_) ? itensA4(contexto_) : itensNfce(contexto_); }

// Empty for A4, where cabecalhoA4 already prints the totals; callers must accept a section without
// elements.
DanfeElementos DanfeTotais::build() const
{
    if (a4(contexto_)) return {};
    return totaisNfce(*this, contexto_);
}

// One row with the label on the left, the value flush right and an optional smaller line under the
// label. It is public to the totals code above, which uses it for amounts, payments and the
// caption alike.
DanfeBloco DanfeTotais::inlineTotal(const QString& label, const QString& valor, bool negrito, const std::optional<QString>& subLabel) const
{
    const DanfeTema& tema = contexto_.tema;
    const QFont fonte = tema.fonte(0, negrito);
    // Texts and font are copied into the block, so it does not depend on the arguments; the theme
    // is held by reference and has to be alive when the block is run.
    return [&tema, label, valor, fonte, subLabel](double largura) {
        const double wValor = tema.metricas(fonte).horizontalAdvance(valor);
        // The value keeps its full width and the label gets the rest less a gap: in 300 with a
        // value 60 wide, the label has 230 and wraps beyond that. The floor of 20 keeps the width
        // positive beside a very long value.
        auto esquerda = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{label, fonte}}, std::max(20.0, largura - wValor - kEntre));
        // Built even without a sublabel, from empty text, so the paint function needs no special
        // case. Its height still counts in the row.
        auto sub = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{subLabel.value_or(QString()), tema.fonte(10)}}, largura);
        auto direita = std::make_shared<DanfeParagrafo>(tema, std::vector<DanfeTrecho>{{valor, fonte}}, wValor + 1);
        const double h = std::max(esquerda->altura() + sub->altura(), direita->altura());
        return DanfeElemento{h, [esquerda, sub, direita, largura, wValor](QPainter& p, double x, double y) {
                                 p.setPen(Qt::black);
                                 esquerda->pintar(p, x, y);
                                 sub->pintar(p, x, y + esquerda->altura());
                                 // The extra 1 matches the unit added to the paragraph's width
                                 // above: in 300 with a value of 60 it starts at 239 and, being 61
                                 // wide, ends exactly at the edge.
                                 direita->pintar(p, x + largura - wValor - 1, y);
                             }};
    };
}

// Empty for A4, whose header prints the access key, the protocol and the recipient.
DanfeElementos DanfeInformacoesDocumento::build() const
{
    if (a4(contexto_)) return {};
    return informacoesNfce(contexto_);
}

DanfeElementos DanfeRodape::build() const { return a4(contexto_) ? rodapeA4(contexto_) : rodapeNfce(contexto_); }
