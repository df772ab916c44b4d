/*
 * Generates the receipt PDFs and checks what comes out by reading the finished files back with
 * pdftotext, pdfinfo and pdffonts, so those tools must be available when the tests run. Builder
 * functions give a company and two sales, the full sale being the short one with more put into it,
 * and a test changes its own copy before it hands it to a receipt. The fixture supplies a fixed
 * clock and an output folder, writes the file, folds its text into one line and looks for the
 * expected strings in their printed order. Expected amounts come from the values set in the
 * builders, so a change to a builder moves the expectations of several tests.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/submodules/venda/services/venda_comprovantes_pdf.h"
#include "report_test_support.h"
#include "shared/reports/pdf/receipt/receipt_caixa.h"
#include "shared/reports/pdf/receipt/receipt_crediario.h"
#include "shared/reports/pdf/receipt/receipt_venda.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "work_dir_test.h"

using namespace reports_test;
using F = EnumFormaPagamento;

namespace {

// An afternoon hour tells the two time formats apart: the page prints 14:05:09, while the stamp in
// file names has 02 for the same hour.
const QDateTime kAgora(QDate(2024, 3, 3), QTime(14, 5, 9));

// A company with 14 digits in cpfCnpj, which counts as a legal person. The state registration and
// the state code are in lower case here, yet the header test expects ISENTO and SC, so the header
// has to raise them itself.
DadosEmpresaDto empresaPj()
{
    DadosEmpresaDto e;
    e.nome = QStringLiteral("Padaria Boa Massa");
    e.razaoSocial = QStringLiteral("Boa Massa Panificadora Ltda");
    e.cpfCnpj = QStringLiteral("11222333000181");
    e.inscricaoEstadual = QStringLiteral("isento");
    e.fone = QStringLiteral("(48) 3333-4444");
    e.endereco.logradouro = QStringLiteral("Rua das Flores");
    e.endereco.numero = QStringLiteral("10");
    e.endereco.bairro = QStringLiteral("Centro");
    e.endereco.cep = QStringLiteral("88010-400");
    e.endereco.cidade = CidadeDto{.descricao = QStringLiteral("Florianópolis"), .siglaEstado = QStringLiteral("sc")};
    return e;
}

// Both ids are built from the description, so two calls with the same description give the same
// product. The full sale relies on this to get its two coffees merged into one line. There is no
// discount, so net equals gross; a test that sets one afterwards must change the totals itself if
// it needs them to agree.
VendaItemDto item(const QString& descricao, double qtd, double unitario, const QString& unidade = QStringLiteral("UN"))
{
    VendaItemDto i;
    i.base.id = QStringLiteral("it-") + descricao;
    i.idProduto = QStringLiteral("p-") + descricao;
    i.descricao = descricao;
    i.unidade = unidade;
    i.casasDecimaisUnidade = unidade == QStringLiteral("KG") ? 3 : 0;
    i.qtd = qtd;
    i.valorUnitario = unitario;
    i.valorTotalBruto = qtd * unitario;
    i.valorTotalLiquido = i.valorTotalBruto;
    return i;
}

// Splits a payment into the part that pays for the sale and the part that pays off instalments,
// with valor as their sum. The sale receipt lists a payment by the first part and the instalment
// receipt by the second, so which argument is left at 0 decides where it shows up.
VendaFormaPagamentoDto pagamento(F forma, double valorVenda, double valorRecebimento = 0)
{
    VendaFormaPagamentoDto p;
    p.formaPagamento = forma;
    p.valorVenda = valorVenda;
    p.valorRecebimento = valorRecebimento;
    p.valor = valorVenda + valorRecebimento;
    return p;
}

// The stored totals of 20 are set by hand and are not the sum of the items, which come to 5.10 +
// 10. A receipt printing TOTAL R$ 20,00 therefore shows that it takes the stored total and does
// not add up the lines.
VendaDto vendaCurta()
{
    VendaDto v;
    v.base.id = QStringLiteral("0f1e2d3c-aaaa-11ee-8000-000000000001");
    v.codigoDispositivo = 7;
    v.codigoVenda = 42;
    v.valorTotalLiquidoItens = 20;
    v.valorTotal = 20;
    v.valorTotalLiquido = 20;
    v.vendaItens = {item(QStringLiteral("Pão francês"), 0.255, 20, QStringLiteral("KG")), item(QStringLiteral("Café"), 2, 5)};
    // Sets just the gross total, the amount printed as 5,10, to a literal; the net total keeps the
    // floating-point product 0.255 * 20.
    v.vendaItens[0].valorTotalBruto = 5.1;
    v.pagamento.formasPagamento = {pagamento(F::dinheiro, 20)};
    return v;
}

// A sale with every kind of line: merged items, discount, add-ons, note, two flavours, a
// cancelled item, fees, a delivery fee, payments and change.
VendaDto vendaCompleta()
{
    // The total fields set further down replace those of the short sale, while its two items and
    // its id are kept. The payments are replaced too, so the cash payment of 20 is gone.
    VendaDto v = vendaCurta();
    v.numeroAtendimento = 7;
    v.cliente = VendaClienteDto{};
    v.cliente->cpfCliente = QStringLiteral("529.982.247-25");
    v.cliente->nomeCliente = QStringLiteral("Maria Souza");
    v.cliente->foneCliente = QStringLiteral("(48) 99999-0000");
    EnderecoDto end;
    end.logradouro = QStringLiteral("Rua A");
    end.numero = QStringLiteral("5");
    v.cliente->endereco = end;
    // Three units at 20 make the 60,00 of the line, and the discount of 1 is printed on a line of
    // its own beneath it.
    VendaItemDto lanche = item(QStringLiteral("X-Burguer"), 3, 20);
    lanche.descontoReais = 1;
    VendaItemComplementoItemDto bacon;
    bacon.descricao = QStringLiteral("Bacon");
    // The add-on price is per unit of the item: 2.50 times 3 units is printed as 7,50. The add-on
    // without a price below is printed with its name alone.
    bacon.preco = 2.5;
    VendaItemComplementoItemDto cebola;
    cebola.descricao = QStringLiteral("Sem cebola");
    lanche.vendaItemComplementoItems = {bacon, cebola};
    lanche.observacao = QStringLiteral("bem passado");
    // A cancelled item stays in the sale's list but must not reach the paper, and its 8 is not
    // part of the stored totals.
    VendaItemDto cancelado = item(QStringLiteral("Suco cancelado"), 1, 8);
    cancelado.cancelado = true;

    // The composition is the line that gets printed with quantity and price; its halves appear
    // beneath it as 1/2 each, from their quantity of 0.5.
    VendaItemComposicaoDto pizza;
    pizza.base.id = QStringLiteral("comp-1");
    pizza.descricao = QStringLiteral("Pizza Grande");
    pizza.unidade = QStringLiteral("UN");
    pizza.qtd = 1;
    pizza.valorUnitario = 50;
    pizza.valorTotalBruto = 50;
    VendaItemDto calabresa = item(QStringLiteral("Calabresa"), 0.5, 50);
    VendaItemDto mussarela = item(QStringLiteral("Mussarela"), 0.5, 50);
    // Ties both halves to the composition by its id. If no composition in the sale has that id,
    // generating the receipt fails with an AppException, which another test checks.
    calabresa.idVendaItemComposicao = mussarela.idVendaItemComposicao = QStringLiteral("comp-1");
    VendaItemComplementoItemDto borda;
    borda.descricao = QStringLiteral("Borda recheada");
    borda.preco = 6;
    calabresa.vendaItemComplementoItems = {borda};
    // The halves are copied here, so their composition id and the crust add-on have to be set
    // before this line. They are held twice: inside the composition and, further down, in the
    // sale's own item list.
    pizza.itens = {calabresa, mussarela};
    v.composicoes = {pizza};
    // The single coffee joins the two already in the short sale, giving one line of 3 units and
    // 15,00. The items are added out of alphabetical order, so the order on paper has to come from
    // sorting.
    v.vendaItens += QList<VendaItemDto>{item(QStringLiteral("Café"), 1, 5), lanche, cancelado, calabresa, mussarela};

    VendaTaxaServicoDto taxa;
    taxa.nome = QStringLiteral("Taxa de serviço");
    taxa.selecionada = true;
    taxa.valorTotal = 9.5;
    // Not marked as selected, so neither its name nor its 4 is printed or counted in the total.
    VendaTaxaServicoDto naoSelecionada;
    naoSelecionada.nome = QStringLiteral("Couvert");
    naoSelecionada.valorTotal = 4;
    v.taxasServico = {taxa, naoSelecionada};
    v.delivery = VendaDelivery{};
    v.delivery->taxaEntrega = VendaDeliveryTaxaEntrega{QStringLiteral("Centro"), 6};
    // The stored amounts agree with each other: 5.10 + 15 + 50 + 60 - 1 = 129.10, then 9.50
    // service and 6 delivery give 144.60, and the sale discount of 4.60 leaves 140.
    v.valorTotalLiquidoItens = 129.1;
    v.valorTotal = 144.6;
    v.descontoReais = 4.6;
    v.valorTotalLiquido = 140;
    VendaFormaPagamentoDto cartao = pagamento(F::cartaoCredito, 100);
    cartao.bandeiraCartao = EnumBandeiraCartao::visa;
    // A payment with a deletion time stays in the list but counts as taken off, so its 30 must not
    // be printed.
    VendaFormaPagamentoDto excluido = pagamento(F::pix, 30);
    excluido.base.dataHoraDeletado = kAgora;
    // Card 100 and cash 50 cover the 140 and leave the 10 of change set below. The meal voucher
    // has a sale part of 0 and 10 for instalments, so the sale receipt leaves it out.
    v.pagamento.formasPagamento = {cartao, pagamento(F::dinheiro, 50), excluido, pagamento(F::valeRefeicao, 0, 10)};
    v.valorTroco = 10;
    v.observacao = QStringLiteral("Entregar no balcão");
    return v;
}

// The helpers share one folder, temp inside the work directory: ambiente points the receipts at it
// and arquivos lists what they left there.
class ReceiptPdfTest : public test_support::WorkDirTest {
protected:
    Receipt::Ambiente ambiente(QDateTime quando = kAgora) const
    {
        Receipt::Ambiente a;
        // The receipt asks this function for the time instead of the system clock, which keeps
        // printed dates and stamped file names the same on every run. The time is captured by
        // value, so the function outlives the call that made it.
        a.agora = [quando] { return quando; };
        a.pasta = pathOf(QStringLiteral("temp"));
        return a;
    }

    // Generates, keeps a copy when RECEIPTS_SHOT_DIR is set, and gives the file's path.
    QString gerar(Receipt& r)
    {
        const QString pdf = r.generate();
        // The copy is an aid for looking at the pages by eye; with the variable unset or empty
        // nothing more is written. The checks go on reading the original file either way.
        if (const QString dir = qEnvironmentVariable("RECEIPTS_SHOT_DIR"); !dir.isEmpty()) {
            const QString copia = QStringLiteral("%1/%2_%3.pdf")
                                      .arg(dir, QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                      .arg(++copias_);
            // QFile::copy refuses to overwrite an existing file, so a copy from an earlier run has
            // to go first or it would stay in place of the new one.
            QFile::remove(copia);
            QFile::copy(pdf, copia);
        }
        return pdf;
    }

    // The text in reading order with runs of blanks folded.
    static QString texto(const QString& pdf)
    {
        // The dash makes pdftotext write to standard output. simplified() also turns line breaks
        // into single blanks, which is why expected strings can run across several printed lines,
        // and why double blanks cannot be checked through this text.
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).simplified();
    }
    static QString info(const QString& pdf) { return run(QStringLiteral("pdfinfo"), {pdf}); }
    static QSizeF tamanho(const QString& pdf)
    {
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info(pdf));
        // Without a match the size is the invalid QSizeF with a width of -1, so a page size that
        // could not be read fails the width check instead of passing unnoticed.
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    // Each of `partes` found after the one before it.
    static void emOrdem(const QString& t, const QStringList& partes)
    {
        qsizetype at = 0;
        for (const QString& p : partes) {
            const qsizetype i = t.indexOf(p, at);
            // The assertion returns from this helper alone; the calling test carries on with its
            // next checks. It compiles here because the function returns void. The first string
            // not found is reported together with the whole text.
            ASSERT_GE(i, 0) << "missing or out of order: " << p.toStdString() << "\n" << t.toStdString();
            // The search goes on behind the match, so a string listed twice must be printed twice,
            // as with the non-fiscal notice above and below the sale number.
            at = i + p.size();
        }
    }
    // Hidden files are listed as well, so a leftover temporary file with a leading dot also counts
    // as something left behind.
    QStringList arquivos() const { return QDir(pathOf(QStringLiteral("temp"))).entryList(QDir::Files | QDir::Hidden); }

    // Counts the copies within one test, as googletest makes a new fixture object for each test; a
    // test that generates several receipts gets names ending in _1, _2 and so on.
    int copias_ = 0;
};

// --- frame ----------------------------------------------------------------------------------

TEST_F(ReceiptPdfTest, OnePageAsWideAsA4AndAsTallAsTheItemsWithTheFourFacesAndNoMetadata)
{
    // Page heights in points for 1, 20 and 60 items, in that order; the growth check below depends
    // on the positions.
    std::vector<double> alturas;
    for (int n : {1, 20, 60}) {
        VendaDto v = vendaCurta();
        v.vendaItens.clear();
        // Each description has its own number, so no two items are merged and n items give n
        // lines. Padding to three digits keeps the sorted order the same as the numeric one.
        for (int i = 0; i < n; ++i) v.vendaItens.append(item(QStringLiteral("Produto %1").arg(i, 3, 10, QLatin1Char('0')), 1, 2));
        ReceiptComprovanteNaoFiscalVenda r(empresaPj(), v, ambiente());
        const QString pdf = gerar(r);
        const QString i = info(pdf);
        // The line break in the pattern is needed so that 1 does not also match the start of 10 or
        // 12.
        EXPECT_TRUE(i.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << i.toStdString();
        // The gap after the colon allows blanks and tabs but no line break. With \s an empty field
        // would match on into the next line of the output and be taken for a filled one.
        EXPECT_FALSE(i.contains(QRegularExpression(QStringLiteral("(Title|Author|Subject|Creator):[ \\t]*\\S")))) << i.toStdString();
        const QSizeF s = tamanho(pdf);
        // Qt writes the page box in whole points.
        EXPECT_NEAR(s.width(), Receipt::kLarguraPagina, 0.5);
        alturas.push_back(s.height());
        const QString t = texto(pdf);
        EXPECT_TRUE(t.contains(QStringLiteral("Produto %1").arg(n - 1, 3, 10, QLatin1Char('0'))));
    }
    ASSERT_EQ(alturas.size(), 3u);
    EXPECT_GT(alturas[1], alturas[0]);
    // Each item line costs the same height: 40 more lines add twice what 19 more lines added, give or take.
    EXPECT_NEAR((alturas[2] - alturas[1]) / 40, (alturas[1] - alturas[0]) / 19, 1.0);

    // The three receipts have the same sale id and so the same file name, each replacing the one
    // before. The folder therefore holds one file, the receipt with 60 items, and that is the one
    // whose fonts are read.
    QStringList faces;
    for (const QString& l : run(QStringLiteral("pdffonts"), {arquivos().isEmpty() ? QString() : pathOf(QStringLiteral("temp/") + arquivos().first())})
                                .split(u'\n', Qt::SkipEmptyParts)
                                .mid(2)) {
        // The font name is the first column. An embedded subset has a tag and a plus sign before
        // the name, and taking the part behind the last plus sign removes it.
        faces << l.section(u' ', 0, 0).section(u'+', -1);
        EXPECT_TRUE(l.contains(QRegularExpression(QStringLiteral("\\byes\\b")))) << l.toStdString();  // embedded
    }
    faces.removeDuplicates();
    faces.sort();
    // These are the faces this receipt's text makes use of, not the whole list of fonts that a
    // receipt loads.
    EXPECT_EQ(faces, (QStringList{QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold")}));
}

TEST_F(ReceiptPdfTest, TheCompanyHeaderFollowsTheKindOfDocument)
{
    // With 11 digits the company counts as a natural person: the trade name heads the page in
    // place of the registered one, and the CNPJ line is left out.
    DadosEmpresaDto pessoa = empresaPj();
    pessoa.cpfCnpj = QStringLiteral("52998224725");
    DadosEmpresaDto semIe = empresaPj();
    semIe.inscricaoEstadual.reset();
    DadosEmpresaDto ruaECep;
    ruaECep.nome = QStringLiteral("Quiosque");
    ruaECep.endereco.logradouro = QStringLiteral("Av. Beira-Mar");
    ruaECep.endereco.cep = QStringLiteral("88015-700");
    DadosEmpresaDto ruaECepComFone = ruaECep;
    ruaECepComFone.fone = QStringLiteral("4899");
    // Street and district are raised to capitals but the city keeps its own case. The double
    // blanks belong to the format, and they can be checked only on the header object because the
    // text read from the PDF has them folded.
    const QString endereco = QStringLiteral("RUA DAS FLORES,  10,  CENTRO, Florianópolis-SC 88010-400,  (48) 3333-4444");
    struct Caso {
        const char* nome;
        DadosEmpresaDto dados;
        QString primeira, documentos, endereco;
    } casos[] = {
        {"legal person", empresaPj(), QStringLiteral("Boa Massa Panificadora Ltda"), QStringLiteral("CNPJ: 11222333000181 IE: ISENTO"), endereco},
        {"natural person", pessoa, QStringLiteral("Padaria Boa Massa"), QString(), endereco},
        {"no IE", semIe, QStringLiteral("Boa Massa Panificadora Ltda"), QStringLiteral("CNPJ: 11222333000181 "), endereco},
        {"street and postal code", ruaECep, QStringLiteral("Quiosque"), QString(), QStringLiteral("AV. BEIRA-MAR, 88015-700,  ")},
        {"and a phone", ruaECepComFone, QStringLiteral("Quiosque"), QString(), QStringLiteral("AV. BEIRA-MAR, 88015-700,  4899")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ReceiptHeader h(c.dados);
        // The documents line is compared for legal persons alone; the other cases have no
        // expectation for it and are covered by the check that no CNPJ appears on the page.
        if (c.dados.isPessoaJuridica()) EXPECT_EQ(h.documentos(), c.documentos);
        EXPECT_EQ(h.endereco(), c.endereco);
        ReceiptComprovanteNaoFiscalVenda r(c.dados, vendaCurta(), ambiente());
        const QString t = texto(gerar(r));
        // The company name must be the very first text on the page.
        EXPECT_TRUE(t.startsWith(c.primeira)) << t.toStdString();
        EXPECT_EQ(t.contains(QStringLiteral("CNPJ:")), c.dados.isPessoaJuridica());
        // The sale number is the device code padded to three digits, a dot and the sale code, so 7
        // and 42 give 007.42.
        emOrdem(t, {QStringLiteral("NÃO É UM DOCUMENTO FISCAL"), QStringLiteral("VENDA 007.42"), QStringLiteral("NÃO É UM DOCUMENTO FISCAL"),
                    QStringLiteral("Data/Hora: 03/03/2024 14:05:09"), QStringLiteral("Obrigado, volte sempre!")});
    }
}

TEST_F(ReceiptPdfTest, FileNamesCarryTheTwelveHourStamp)
{
    struct Caso {
        QTime hora;
        const char* carimbo;
    } casos[] = {{QTime(14, 5, 9), "2024030302 0509"}, {QTime(0, 30, 15), "2024030312 3015"},
                 {QTime(12, 30, 15), "2024030312 3015"}, {QTime(13, 30, 15), "2024030301 3015"}};
    // The stamp is the date, the hour on a twelve-hour clock, a blank, then minutes and seconds.
    // 14:05:09 gives 02 0509, and both 00:30:15 and 12:30:15 give 12 3015, so times twelve hours
    // apart share a stamp.
    for (const Caso& c : casos) EXPECT_EQ(Receipt::carimbo(QDateTime(kAgora.date(), c.hora)), QString::fromLatin1(c.carimbo));

    VendaDto v = vendaCurta();
    FechamentoCaixaDto caixa;
    caixa.dataAbertura = kAgora;
    ReceiptConferencia conferencia(empresaPj(), v, ambiente());
    ReceiptFechamentoCaixa fechamento(empresaPj(), caixa, QString(), ambiente());
    ReceiptTotaisPorFormaPagamento totais(empresaPj(), std::nullopt, std::nullopt, std::nullopt, {}, ambiente());
    ReceiptComprovanteNaoFiscalVenda comprovante(empresaPj(), v, ambiente());
    ReceiptCarnePagamento carne(empresaPj(), v, {}, ambiente());
    ReceiptRecebimento recebimento(empresaPj(), v, ambiente());
    VendaDto semId = v;
    // Without an id the name falls back to the sale code, so recebimento_venda_n is followed by
    // 42.
    semId.base.id.reset();
    ReceiptRecebimento recebimentoSemId(empresaPj(), semId, ambiente());
    // Three of the documents are named by time stamp, the booklet by device and sale code, and the
    // others by sale id. The array holds plain pointers to the receipts above, which must stay
    // alive until the loop has generated them.
    const std::pair<Receipt*, const char*> nomes[] = {
        {&conferencia, "conferencia2024030302 0509.pdf"},
        {&fechamento, "fechamento_de_caixa2024030302 0509.pdf"},
        {&totais, "totais_por_forma_pagamento2024030302 0509.pdf"},
        {&comprovante, "venda_n0f1e2d3c-aaaa-11ee-8000-000000000001.pdf"},
        {&carne, "carne_crediario_venda_n007.42.pdf"},
        {&recebimento, "recebimento_venda_n0f1e2d3c-aaaa-11ee-8000-000000000001.pdf"},
        {&recebimentoSemId, "recebimento_venda_n42.pdf"},
    };
    for (const auto& [r, nome] : nomes) EXPECT_EQ(QFileInfo(r->generate()).fileName(), QString::fromUtf8(nome));
}

// Nothing is left behind when a generation fails: a missing face, a name that would leave the
// folder, a folder that cannot be written.
TEST_F(ReceiptPdfTest, AFailedGenerationLeavesNoFile)
{
    Receipt::Ambiente semFonte = ambiente();
    // Replaces one entry of the font list. The receipt must stop and name the path it could not
    // load instead of going on with the remaining faces.
    semFonte.fontes[2] = QStringLiteral("fonts/NaoExiste-Italic.ttf");
    VendaDto fuga = vendaCurta();
    // The id becomes part of the file name, so its slashes and dots would turn the name into a
    // path. The whole name is refused, with the message quoting it.
    fuga.base.id = QStringLiteral("../../fora");
    Receipt::Ambiente pastaArquivo = ambiente();
    // A regular file stands where the receipt expects its folder, so nothing can be created
    // beneath it. QFile::open does not make missing parent folders, so temp must already exist at
    // this point.
    pastaArquivo.pasta = pathOf(QStringLiteral("temp/um_arquivo"));
    QFile bloqueio(pastaArquivo.pasta);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    struct Caso {
        const char* nome;
        Receipt::Ambiente ambiente;
        VendaDto venda;
        QString mensagem;
    } casos[] = {
        {"missing font", semFonte, vendaCurta(), QStringLiteral("Não foi possível carregar a fonte \"fonts/NaoExiste-Italic.ttf\".")},
        {"name outside the folder", ambiente(), fuga, QStringLiteral("Nome de arquivo inválido: \"venda_n../../fora.pdf\".")},
        {"folder is a file", pastaArquivo, vendaCurta(), QStringLiteral("Não foi possível gravar")},
    };
    for (Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ReceiptComprovanteNaoFiscalVenda r(empresaPj(), c.venda, c.ambiente);
        try {
            r.generate();
            // Reached only when generate() returns normally. An exception of another type is not
            // caught here and fails the test through googletest.
            ADD_FAILURE() << "no error";
        } catch (const AppException& e) {
            // Compares the beginning alone, which lets the third case leave open whatever follows
            // the fixed words of the write error.
            EXPECT_TRUE(e.message().startsWith(c.mensagem)) << e.message().toStdString();
        }
        // The blocking file was created before the loop and must be the sole entry after each
        // case, so a half-written or temporary PDF would show up here.
        EXPECT_EQ(arquivos(), QStringList{QStringLiteral("um_arquivo")});
    }
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("fora.pdf"))));
}

// --- sale receipt ---------------------------------------------------------------------------

TEST_F(ReceiptPdfTest, TheSaleReceiptPrintsItsLinesInOrder)
{
    ReceiptComprovanteNaoFiscalVenda r(empresaPj(), vendaCompleta(), ambiente());
    const QString t = texto(gerar(r));
    // Follows the page from top to bottom. The add-on amounts are looked up apart from their R$,
    // so whatever stands between the two does not matter.
    emOrdem(t, {QStringLiteral("VENDA 007.42"), QStringLiteral("Nro. atendimento 7"), QStringLiteral("CPF: 529.982.247-25"),
                QStringLiteral("Cliente: Maria Souza"), QStringLiteral("Endereço: Rua A, 5"), QStringLiteral("Fone: (48) 99999-0000"),
                QStringLiteral("Descrição Qtd Un Vl Unit Vl Total"),
                // Sorted by description; the two coffees merged.
                QStringLiteral("Café 3 UN X 5,00 15,00"), QStringLiteral("Pão francês 0,255 KG X 20,00 5,10"),
                QStringLiteral("Pizza Grande 1 UN X 50,00 50,00"), QStringLiteral("1/2 Calabresa"), QStringLiteral("1/2 Mussarela"),
                QStringLiteral("+ Borda recheada (R$"), QStringLiteral("6,00)"),
                QStringLiteral("X-Burguer 3 UN X 20,00 60,00"), QStringLiteral("Desconto - 1,00"), QStringLiteral("+ Bacon (R$"),
                QStringLiteral("7,50)"), QStringLiteral("+ Sem cebola"), QStringLiteral("+ bem passado"),
                QStringLiteral("Sub Total R$ 129,10"), QStringLiteral("Taxa de entrega R$ 6,00"), QStringLiteral("Taxa de serviço 9,50"),
                QStringLiteral("Desconto R$ 4,60"), QStringLiteral("TOTAL R$ 140,00"), QStringLiteral("Forma pagamento Valor pago"),
                QStringLiteral("Cartão de crédito 100,00 Visa"), QStringLiteral("Dinheiro 50,00"), QStringLiteral("Troco R$ 10,00"),
                QStringLiteral("Entregar no balcão"), QStringLiteral("Obrigado, volte sempre!")});
    // In turn: the cancelled item, the fee not selected, the deleted payment, the payment that
    // went wholly to instalments, and the crust charged once per half, which would print 12
    // instead of 6.
    for (const QString& ausente : {QStringLiteral("Suco cancelado"), QStringLiteral("Couvert"), QStringLiteral("Pix"),
                                   QStringLiteral("Vale Refeição"), QStringLiteral("Borda recheada (R$ 12")})
        EXPECT_FALSE(t.contains(ausente)) << ausente.toStdString();
    // Two halves point to the same composition, yet its heading and price must be printed a single
    // time.
    EXPECT_EQ(t.count(QStringLiteral("Pizza Grande")), 1);
}

TEST_F(ReceiptPdfTest, TheSaleReceiptLeavesOutWhatItHasNot)
{
    VendaDto v = vendaCurta();
    // The whole 20 goes to instalments and nothing to the sale, so the payment table disappears
    // along with its heading.
    v.pagamento.formasPagamento = {pagamento(F::dinheiro, 0, 20)};
    ReceiptComprovanteNaoFiscalVenda r(empresaPj(), v, ambiente());
    const QString t = texto(gerar(r));
    for (const QString& ausente : {QStringLiteral("Sub Total"), QStringLiteral("Forma pagamento"), QStringLiteral("Troco"),
                                   QStringLiteral("Cliente:"), QStringLiteral("Nro. atendimento"), QStringLiteral("Taxa de entrega")})
        EXPECT_FALSE(t.contains(ausente)) << ausente.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("TOTAL R$ 20,00")));

    struct Caso {
        double qtd;
        const char* texto;
    } casos[] = {{2.0, "2"}, {1.5, "1,5"}, {0.255, "0,255"}, {10.0, "10"}, {0.1 + 0.2, "0,30000000000000004"}};
    // Quantities keep as many digits as the double needs, with a decimal comma, and are not
    // rounded to the unit's decimals: 2.0 prints as 2, and 0.1 + 0.2 shows its full floating-point
    // tail.
    for (const Caso& c : casos) EXPECT_EQ(ReceiptVendaTextos::quantidade(c.qtd), QString::fromLatin1(c.texto));
}

TEST_F(ReceiptPdfTest, AnItemWhoseCompositionIsMissingWritesNothing)
{
    VendaDto v = vendaCompleta();
    // The two halves still carry comp-1, which now leads nowhere. The error must come before any
    // file is created, as the empty folder confirms.
    v.composicoes.clear();
    ReceiptComprovanteNaoFiscalVenda r(empresaPj(), v, ambiente());
    EXPECT_THROW(r.generate(), AppException);
    EXPECT_TRUE(arquivos().isEmpty());
}

// --- store credit ---------------------------------------------------------------------------

TEST_F(ReceiptPdfTest, TheBookletListsTheInstalmentsAndTheirTotal)
{
    std::vector<ContaPagarReceberDto> contas(3);
    for (int i = 0; i < 3; ++i) {
        contas[std::size_t(i)].documento = QStringLiteral("42-%1/3").arg(i + 1);
        contas[std::size_t(i)].valor = 100;
        // The first instalment has no due date, so its document is followed directly by the
        // amount. For i = 1 and 2 the months are 4 and 5, giving 10/04 and 10/05.
        if (i > 0) contas[std::size_t(i)].vencimento = QDateTime(QDate(2024, 3 + i, 10), QTime(0, 0));
    }
    VendaDto v = vendaCurta();
    v.cliente = VendaClienteDto{};
    v.cliente->nomeCliente = QStringLiteral("João");
    ReceiptCarnePagamento r(empresaPj(), v, contas, ambiente());
    const QString t = texto(gerar(r));
    // The total is the sum of the instalments, 3 times 100, and has nothing to do with the sale's
    // own total of 20.
    emOrdem(t, {QStringLiteral("CARNÊ DE PAGAMENTO"), QStringLiteral("Cliente: João"), QStringLiteral("Documento Vencimento Valor"),
                QStringLiteral("42-1/3 100,00"), QStringLiteral("42-2/3 10/04/2024 100,00"), QStringLiteral("42-3/3 10/05/2024 100,00"),
                QStringLiteral("Parcelas 3"), QStringLiteral("TOTAL R$ 300,00")});
}

TEST_F(ReceiptPdfTest, ThePaymentReceiptShowsChangeOnlyForWhatWasReallyPaid)
{
    RecebimentoPagamentoDto noPrazo;
    noPrazo.contaPagarReceber.documento = QStringLiteral("10-1/2");
    noPrazo.contaPagarReceber.vencimento = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    // Amount and net amount are equal, so this instalment prints a single Valor line without the
    // original amount.
    noPrazo.valor = noPrazo.valorLiquido = 100;
    RecebimentoPagamentoDto atrasada;
    atrasada.contaPagarReceber.documento = QStringLiteral("10-2/2");
    // The net amount is 45 + 3 + 2 = 50. Interest and fine make the receipt print the original
    // amount and each surcharge, and the missing due date leaves the Vencimento label without a
    // date.
    atrasada.valor = 45;
    atrasada.jurosReais = 3;
    atrasada.multaReais = 2;
    atrasada.valorLiquido = 50;
    VendaFormaPagamentoDto excluido = pagamento(F::pix, 0, 100);
    excluido.base.dataHoraDeletado = kAgora;
    // The instalments come to 150. Cash of 200 leaves 50 of change; in the second case the debit
    // card's 30 belongs to the sale and must not count; in the third, counting the deleted Pix
    // would wrongly give 100.
    struct Caso {
        const char* nome;
        QList<VendaFormaPagamentoDto> pagamentos;
        QString troco;  // empty: no change line
    } casos[] = {
        {"cash over the total", {pagamento(F::dinheiro, 0, 200)}, QStringLiteral("TROCO R$ 50,00")},
        {"paid exactly", {pagamento(F::dinheiro, 0, 150), pagamento(F::cartaoDebito, 30, 0)}, QString()},
        // A payment taken off the sale gave no money: no change out of it.
        {"deleted payment", {pagamento(F::dinheiro, 0, 150), excluido}, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        VendaDto v = vendaCurta();
        v.recebimentosPagamentos = {noPrazo, atrasada};
        v.valorTotalLiquidoRecebimentos = 150;
        v.pagamento.formasPagamento = c.pagamentos;
        ReceiptRecebimento r(empresaPj(), v, ambiente());
        const QString t = texto(gerar(r));
        emOrdem(t, {QStringLiteral("RECEBIMENTO DE CREDIÁRIO"), QStringLiteral("Parcelas Recebidas"), QStringLiteral("Documento: 10-1/2"),
                    QStringLiteral("Vencimento: 01/03/2024"), QStringLiteral("Valor: 100,00"), QStringLiteral("Documento: 10-2/2"),
                    QStringLiteral("Vencimento:"), QStringLiteral("Valor original: 45,00"), QStringLiteral("Juros: 3,00"),
                    QStringLiteral("Multa: 2,00"), QStringLiteral("Valor: 50,00"), QStringLiteral("TOTAL R$ 150,00"),
                    QStringLiteral("Forma de pagamento Valor Pago"), QStringLiteral("Dinheiro")});
        // Two instalments are printed but only the late one has surcharges, so the label appears
        // once.
        EXPECT_EQ(t.count(QStringLiteral("Valor original:")), 1);
        EXPECT_FALSE(t.contains(QStringLiteral("Cartão de débito")));  // nothing of it went to the instalments
        EXPECT_FALSE(t.contains(QStringLiteral("Pix")));
        // The change line, when there is one, is the last thing before the closing notice and the
        // date.
        if (c.troco.isEmpty()) EXPECT_FALSE(t.contains(QStringLiteral("TROCO"))) << t.toStdString();
        else EXPECT_TRUE(t.endsWith(c.troco + QStringLiteral(" NÃO É UM DOCUMENTO FISCAL Data/Hora: 03/03/2024 14:05:09"))) << t.toStdString();
    }
}

TEST_F(ReceiptPdfTest, CustomerGroupHeadingsOfTheReceivablesReport)
{
    ClienteDto completo;
    completo.base.id = QStringLiteral("c1");
    completo.nome = QStringLiteral("Ana Lima");
    completo.fone = QStringLiteral("(48) 98888-1111");
    completo.email = QStringLiteral("ana@exemplo.com.br");
    ClienteEnderecoDto outro;
    outro.logradouro = QStringLiteral("Rua Velha");
    ClienteEnderecoDto principal;
    principal.principal = true;
    principal.logradouro = QStringLiteral("Rua Nova");
    principal.numero = QStringLiteral("12");
    principal.bairro = QStringLiteral("");
    principal.cidade = CidadeDto{.descricao = QStringLiteral("Palhoça"), .siglaEstado = QStringLiteral("SC")};
    principal.cep = QStringLiteral("88130-000");
    // The principal address comes second, so the heading has to choose by the flag and not by
    // position.
    completo.clienteEnderecos = {outro, principal};
    ClienteDto semEndereco;
    semEndereco.base.id = QStringLiteral("c2");
    semEndereco.nome = QStringLiteral("Beto");
    // Has an address, but none marked as principal, which the heading treats like having no
    // address.
    semEndereco.clienteEnderecos = {outro};
    ClienteDto outraChave = completo;
    // The same customer data under another id. It is later put in a group with key c1, so the key
    // and the customer's own id disagree.
    outraChave.base.id = QStringLiteral("c9");

    // The groups hold pointers to these stores, so they must live at least until build() has read
    // them.
    RecebimentoPagamentoStore a, b, c;
    a.cliente = completo;
    a.valor = 10;
    b.cliente = semEndereco;
    b.valor = 20;
    c.cliente = outraChave;
    c.valor = 30;
    // The key c1 is given twice and stays two groups, as groups are not merged by key. The
    // function turns one store into the cells of its row.
    CabecalhoClienteWidget w({{QStringLiteral("c1"), {&a}}, {QStringLiteral("c2"), {&b}}, {QStringLiteral("c1"), {&c}}},
                             [](const RecebimentoPagamentoStore& s) { return std::vector<QVariant>{s.cliente->nome.value_or(QString()), s.valor}; });
    const std::vector<PdfReportTableGroup> grupos = w.build();
    ASSERT_EQ(grupos.size(), 3u);
    EXPECT_EQ(grupos[0].header, QStringLiteral("Ana Lima\nEndereço: Rua Nova, 12, Palhoça, SC - CEP: 88130-000\n"
                                               "Telefone: (48) 98888-1111\nEmail: ana@exemplo.com.br"));
    // The heading exists in two forms: plain text with line breaks, and the same lines cut into
    // spans in which the label is bold and the value is not.
    ASSERT_EQ(grupos[0].headingLines.size(), 4u);
    EXPECT_TRUE(grupos[0].headingLines[0][0].bold);
    EXPECT_TRUE(grupos[0].headingLines[1][0].bold);
    EXPECT_FALSE(grupos[0].headingLines[1][1].bold);
    // No principal address: a space, one blank each for city and state, and the trailing one.
    EXPECT_EQ(grupos[1].header, QStringLiteral("Beto\nEndereço:    "));
    // The phone and e-mail belong to the group's own customer only.
    EXPECT_EQ(grupos[2].headingLines.size(), 2u);
    EXPECT_EQ(grupos[1].rows, (std::vector<std::vector<QVariant>>{{QStringLiteral("Beto"), 20.0}}));

    PdfReport report;
    report.title = QStringLiteral("Contas a receber");
    report.columns = {ReportColumn(QStringLiteral("Cliente"), 3, ReportAlignment::centerLeft),
                      ReportColumn(QStringLiteral("Valor"), 1, ReportAlignment::centerRight)};
    report.columns[1].format(TypeFormat::money);
    report.groups = grupos;
    // The report takes its folder and time as arguments instead of through an Ambiente. Its path
    // goes straight to the text reader, so no copy of it is kept for viewing.
    const QString t = texto(report.generate(pathOf(QStringLiteral("temp")), kAgora));
    // The last name is looked for a second time because the row beneath the heading repeats it in
    // its own cell.
    emOrdem(t, {QStringLiteral("Ana Lima Endereço: Rua Nova, 12, Palhoça, SC - CEP: 88130-000 Telefone: (48) 98888-1111"),
                QStringLiteral("Email: ana@exemplo.com.br"), QStringLiteral("Beto Endereço:"), QStringLiteral("Beto")});
}

// --- delivery, closing, totals --------------------------------------------------------------

TEST_F(ReceiptPdfTest, TheConferenceTellsHowTheOrderArrivesAndIsCharged)
{
    VendaDeliveryIFood ifood;
    ifood.id = QStringLiteral("if-1");
    ifood.codigo = QStringLiteral("1234");
    ifood.agendado = true;
    // 4 March 2024 is a Monday, which the receipt prints as Seg. before the two times.
    ifood.dataHoraInicioAgendamento = QDateTime(QDate(2024, 3, 4), QTime(19, 0));
    ifood.dataHoraFinalAgendamento = QDateTime(QDate(2024, 3, 4), QTime(19, 30));
    // Builds a delivery that is charged on arrival; the cases differ in the way it is handed over,
    // the form of payment, the cash to bring change for and the card brand.
    const auto delivery = [](EnumDeliveryTipoEntrega tipo, EnumDeliveryFormaPagamentoEntrega forma, double troco = 0,
                             std::optional<QString> bandeira = std::nullopt) {
        VendaDelivery d;
        d.tipoEntrega = tipo;
        d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, forma, troco, bandeira};
        return d;
    };
    using T = EnumDeliveryTipoEntrega;
    using P = EnumDeliveryFormaPagamentoEntrega;
    VendaDelivery doIFood = delivery(T::entregaNoEndereco, P::dinheiro, 100);
    doIFood.iFood = ifood;
    // On pick-up no address is printed, although the customer has one, and a card with a brand
    // shows the brand line in place of the form of payment.
    VendaDelivery doCatalogo = delivery(T::retiradaNoLocal, P::cartao, 0, QStringLiteral("Elo"));
    doCatalogo.idCatalogoOnline = QStringLiteral("cat-1");
    doCatalogo.codigoCatalogoOnline = QStringLiteral("77");
    struct Caso {
        const char* nome;
        VendaDelivery delivery;
        QList<VendaFormaPagamentoDto> pagos;
        QStringList presentes, ausentes;
    } casos[] = {
        {"scheduled iFood, unpaid, cash with change",
         doIFood,
         {},
         {QStringLiteral("iFood | Código 1234 | Agendado: Seg. 19:00 - 19:30"), QStringLiteral("Endereço: Rua A, 5"),
          QStringLiteral("Entrega no endereço"), QStringLiteral("Cobrança na entrega"), QStringLiteral("Pagamento em Dinheiro"),
          QStringLiteral("Troco para R$")},
         {}},
        {"the same once paid", doIFood, {pagamento(F::dinheiro, 20)}, {QStringLiteral("Pagamento em Dinheiro")}, {QStringLiteral("Troco para")}},
        {"online catalogue, pick-up with a card brand",
         doCatalogo,
         {},
         {QStringLiteral("Catálogo Online | 77"), QStringLiteral("Bandeira Elo"), QStringLiteral("Cliente: Maria Souza")},
         {QStringLiteral("Endereço:"), QStringLiteral("Pagamento em"), QStringLiteral("Troco para")}},
        {"made at the counter", delivery(T::entregaNoEndereco, P::pix), {}, {QStringLiteral("Pagamento em Pix")},
         {QStringLiteral("iFood"), QStringLiteral("Catálogo Online"), QStringLiteral("Bandeira"), QStringLiteral("Troco")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        VendaDto v = vendaCompleta();
        // Replaces the whole delivery, so the fee of 6 from the full sale goes with it, while the
        // stored total stays at 140.
        v.delivery = c.delivery;
        v.pagamento.formasPagamento = c.pagos;
        // The full sale has change of 10. It is cleared because the counter case expects the word
        // Troco nowhere on the page.
        v.valorTroco = 0;
        ReceiptConferencia r(empresaPj(), v, ambiente());
        const QString t = texto(gerar(r));
        // Puts the first expected delivery line after the total and before the sale's note; the
        // other lines are checked below without regard to order.
        emOrdem(t, {QStringLiteral("CONFERÊNCIA - VENDA 007.42"), QStringLiteral("Nro. atendimento 7"), QStringLiteral("Cliente: Maria Souza"),
                    QStringLiteral("Descrição Qtd Un Vl Unit Vl Total"), QStringLiteral("TOTAL R$ 140,00"), c.presentes.first(),
                    QStringLiteral("Entregar no balcão")});
        EXPECT_FALSE(t.contains(QStringLiteral("Obrigado")));
        for (const QString& s : c.presentes) EXPECT_TRUE(t.contains(s)) << s.toStdString() << "\n" << t.toStdString();
        for (const QString& s : c.ausentes) EXPECT_FALSE(t.contains(s)) << s.toStdString();
        // The dot accepts any one character between the currency sign and the amount.
        if (c.presentes.contains(QStringLiteral("Troco para R$"))) EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("Troco para R\\$.100,00"))));
    }
}

namespace {

FechamentoCaixaOperacaoItem operacao(TipoOperacaoFechamentoCaixaEnum tipo, F forma, double valor,
                                     std::optional<EnumFormaPagamentoCartaoCredito> parcelamento = std::nullopt)
{
    FechamentoCaixaOperacaoItem o;
    o.tipoOperacao = tipo;
    o.formaPagamento = forma;
    o.valor = valor;
    o.tipoParcelamento = parcelamento;
    return o;
}

}  // namespace

TEST_F(ReceiptPdfTest, TheCashClosingPrintsThePeriodAndTheStoredTotals)
{
    using K = TipoOperacaoFechamentoCaixaEnum;
    using C = EnumFormaPagamentoCartaoCredito;
    FechamentoCaixaDto aberto;
    aberto.dataAbertura = QDateTime(QDate(2024, 3, 3), QTime(8, 0));
    const auto total = [](F forma, double valor) {
        FechamentoCaixaFormaPagamentoDto f;
        f.formaPagamento = forma;
        f.valor = valor;
        return f;
    };
    // The stored totals agree with the operations below: cash is 100 + 40 - 10 = 130, and with Pix
    // at 12.50 the register holds 142.50.
    aberto.fechamentoCaixaFormaPagamentos = {total(F::dinheiro, 130), total(F::cartaoCredito, 0), total(F::pix, 12.5)};
    // The operations feed the breakdown under each form of payment. A withdrawal carries a
    // negative amount, and K::venda is printed under the label Negociação.
    aberto.operacoes = {operacao(K::suprimento, F::dinheiro, 100), operacao(K::venda, F::dinheiro, 40), operacao(K::sangria, F::dinheiro, -10),
                        operacao(K::venda, F::pix, 12.5)};
    // Copied after the open register is complete, so the changes below leave the first case alone.
    // Without a closing time that case prints a dash.
    FechamentoCaixaDto fechado = aberto;
    fechado.dataFechamento = QDateTime(QDate(2024, 3, 3), QTime(18, 30));
    // Index 1 is the credit card in the list above. Its stored total and the operation added next
    // are separate data and both must be 80 for the page to agree; the sum becomes 130 + 80 +
    // 12.50 = 222.50.
    fechado.fechamentoCaixaFormaPagamentos[1].valor = 80;
    fechado.operacoes.push_back(operacao(K::venda, F::cartaoCredito, 80, C::aVista));
    struct Caso {
        const char* nome;
        FechamentoCaixaDto caixa;
        QString dispositivo;
        QStringList ordem, ausentes;
    } casos[] = {
        {"open, no card sales",
         aberto,
         QString(),
         {QStringLiteral("FECHAMENTO DE CAIXA"), QStringLiteral("Abertura: 03/03/2024 08:00 Fechamento: -"), QStringLiteral("Totais em caixa"),
          QStringLiteral("Dinheiro 130,00 Suprimento 100,00 Negociação 40,00 Sangria - 10,00 Cartão de crédito 0,00 Pix 12,50"),
          QStringLiteral("TOTAL R$ 142,50")},
         {QStringLiteral("Dispositivo:"), QStringLiteral("À vista")}},
        {"closed, single-payment card sales",
         fechado,
         QStringLiteral("Caixa 2"),
         {QStringLiteral("Abertura: 03/03/2024 08:00 Fechamento: 03/03/2024 18:30 Dispositivo: Caixa 2"),
          QStringLiteral("Cartão de crédito 80,00 À vista 80,00 Parcelado 0,00 Indefinido 0,00 Pix 12,50"), QStringLiteral("TOTAL R$ 222,50")},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ReceiptFechamentoCaixa r(empresaPj(), c.caixa, c.dispositivo, ambiente());
        const QString t = texto(gerar(r));
        // With a card sale the breakdown lists single payment, instalments and undefined, zeros
        // included; without one the card line goes straight on to Pix.
        emOrdem(t, c.ordem);
        for (const QString& s : c.ausentes) EXPECT_FALSE(t.contains(s)) << s.toStdString();
    }
}

TEST_F(ReceiptPdfTest, TheTotalsByFormOfPaymentPrintTheirFiltersAndBreakdowns)
{
    using K = TipoOperacaoFechamentoCaixaEnum;
    using C = EnumFormaPagamentoCartaoCredito;
    // No totals are given here, so the report has to add up the operations: cash 50 - 5 = 45, card
    // 30 and Pix 20, together 95.
    const std::vector<TotalPorFormaPagamentoRelDto> totais = {
        {F::dinheiro, {operacao(K::venda, F::dinheiro, 50), operacao(K::venda, F::dinheiro, -5)}},
        {F::cartaoCredito, {operacao(K::venda, F::cartaoCredito, 30, C::aVista)}},
        {F::pix, {operacao(K::venda, F::pix, 20)}},
    };
    const QDateTime inicio(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime fim(QDate(2024, 3, 31), QTime(23, 59));
    struct Caso {
        const char* nome;
        std::optional<QDateTime> inicio, fim;
        std::optional<QString> dispositivo;
        QString filtros;  // empty: no filter lines and no divider
    } casos[] = {
        {"no filter", std::nullopt, std::nullopt, QString(), QString()},
        {"period and device", inicio, fim, QStringLiteral("Caixa 1"), QStringLiteral("Período: 01/03/2024 00:00 até 31/03/2024 23:59 Dispositivo: Caixa 1")},
        {"only the end", std::nullopt, fim, std::nullopt, QStringLiteral("Período: até 31/03/2024 23:59")},
        {"only the start", inicio, std::nullopt, std::nullopt, QStringLiteral("Período: a partir de 01/03/2024 00:00")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ReceiptTotaisPorFormaPagamentoFilter filtro(c.inicio, c.fim, c.dispositivo);
        // Checks the filter lines on their own first, so a wrong text can be told apart from a
        // wrong place on the page.
        EXPECT_EQ(filtro.linhas().join(u' '), c.filtros);
        ReceiptTotaisPorFormaPagamento r(empresaPj(), c.inicio, c.fim, c.dispositivo, totais, ambiente());
        const QString t = texto(gerar(r));
        // The filter text must follow the title directly. In this report the sales line stands
        // before the cash put in, the reverse of the closing report.
        emOrdem(t, {QStringLiteral("TOTAIS POR FORMA DE PAGAMENTO ") + c.filtros,
                    QStringLiteral("Dinheiro 45,00 Negociação 45,00 Suprimento 0,00 Sangria 0,00"),
                    // The undefined kind's line stays empty at 0; the other two show 0,00.
                    QStringLiteral("Cartão de crédito 30,00 À vista 30,00 Parcelado 0,00 Pix 20,00"), QStringLiteral("TOTAL R$ 95,00")});
        EXPECT_FALSE(t.contains(QStringLiteral("Indefinido")));
        if (c.filtros.isEmpty()) EXPECT_FALSE(t.contains(QStringLiteral("Período")));
    }
}

// The sale's sharing writes its documents through the bound implementation.
TEST_F(ReceiptPdfTest, TheSaleDocumentsOfTheSharing)
{
    // One object serves the four documents, each written under its own name into the same folder.
    VendaComprovantesPdf pdfs(ambiente());
    VendaDto v = vendaCompleta();
    const QString venda = pdfs.comprovanteNaoFiscal(empresaPj(), v);
    const QString conferencia = pdfs.conferencia(empresaPj(), v);
    const QString recebimento = pdfs.recebimento(empresaPj(), v);
    // A booklet with one blank instalment, lacking document, due date and amount, must still be
    // produced.
    const QString carne = pdfs.carne(empresaPj(), v, {ContaPagarReceberDto{}});
    for (const QString& p : {venda, conferencia, recebimento, carne}) EXPECT_TRUE(QFileInfo(p).isFile()) << p.toStdString();
    EXPECT_TRUE(texto(venda).contains(QStringLiteral("VENDA 007.42")));
    EXPECT_TRUE(texto(conferencia).contains(QStringLiteral("CONFERÊNCIA - VENDA 007.42")));
    EXPECT_TRUE(texto(recebimento).contains(QStringLiteral("RECEBIMENTO DE CREDIÁRIO")));
    EXPECT_TRUE(texto(carne).contains(QStringLiteral("CARNÊ DE PAGAMENTO")));
    // Exactly four files means that no document replaced another and no temporary file remained.
    EXPECT_EQ(arquivos().size(), 4);
}

}  // namespace
