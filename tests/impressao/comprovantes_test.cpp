/*
 * Prints receipts through the real service stack and checks what reaches the paper. The fixture
 * points a network printer at a local TCP sink, a coroutine is run to its end, and the bytes of
 * the closed connection are decoded to plain lines that are compared with expected text. Jobs pile
 * up in the sink during a test, so each read names its job by a zero-based index that counts from
 * the start of the test. A second group covers the stored receipt settings: defaults, row mapping
 * and the editing store. The last test compares plain text with golden files for several paper
 * widths and command sets.
 */
#include <functional>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include "component_test.h"
#include "cupomaro/src/comprovante_interface.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/comprovante/documentos/comprovantes_venda.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "tcp_sink.h"
#include "utilvano/extensions/double_extension.h"

using test_support::TcpSink;

namespace {

// Stands in for the company service without a database. Tests write the public optional directly;
// leaving it empty means that no company is registered.
class EmpresaMemoria : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override { return empresa; }
    std::optional<DadosEmpresaDto> empresa;
};

// The default document has 14 digits, a legal person. Passing an 11-digit one turns the same
// company into a natural person, which changes the header.
DadosEmpresaDto empresaPadrao(const QString& documento = QStringLiteral("11222333000181"))
{
    DadosEmpresaDto e;
    e.razaoSocial = QStringLiteral("Fulano Lanches Ltda");
    e.nome = QStringLiteral("Fulano Lanches");
    e.cpfCnpj = documento;
    e.fone = QStringLiteral("(11) 4000-1000");
    e.endereco.logradouro = QStringLiteral("Rua das Flores");
    e.endereco.numero = QStringLiteral("10");
    return e;
}

// Gross and net are both quantity times price, so there is no discount: 1.25 at 40 gives 50. The
// description doubles as product id, so two calls with the same description describe the same
// product, while the item id is fresh on each call.
VendaItemDto item(const QString& descricao, double qtd, double preco, const QString& unidade = QStringLiteral("UN"), int casas = 0)
{
    VendaItemDto i;
    i.base.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    i.idProduto = descricao;
    i.descricao = descricao;
    i.unidade = unidade;
    i.casasDecimaisUnidade = casas;
    i.qtd = qtd;
    i.valorUnitario = preco;
    i.valorTotalBruto = qtd * preco;
    i.valorTotalLiquido = qtd * preco;
    return i;
}

// The two amounts may differ: the first is what was handed over, the second what counts towards
// the sale. The golden test passes 60 and 58 together with a change of 2.
VendaFormaPagamentoDto pagamento(EnumFormaPagamento forma, double valor, double valorVenda)
{
    VendaFormaPagamentoDto p;
    p.formaPagamento = forma;
    p.valor = valor;
    p.valorVenda = valorVenda;
    return p;
}

// Codes 1 and 57 are what the receipts show as "001.57". Both totals are the sum of the net item
// values, whether or not an item is cancelled; tests that need complements, compositions or other
// amounts overwrite them afterwards.
VendaDto venda(QList<VendaItemDto> itens)
{
    VendaDto v;
    v.base.id = QStringLiteral("v1");
    v.codigoDispositivo = 1;
    v.codigoVenda = 57;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.vendaItens = std::move(itens);
    // Sums over the member because the parameter has just been moved from.
    for (const auto& i : v.vendaItens) v.valorTotalLiquidoItens += i.valorTotalLiquido;
    v.valorTotal = v.valorTotalLiquidoItens;
    return v;
}

}  // namespace

class ComprovantesTest : public ComponentTest {
protected:
    // The base fixture comes first, and the printer row is saved last, once the database has been
    // reset and the creation defaults are in place. Each test therefore starts with a company and
    // an enabled 32-column printer.
    void SetUp() override
    {
        ComponentTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        empresas->empresa = empresaPadrao();
        // The service shares these objects with the fixture, so a later change to the company or
        // to the stored printer is seen by the next print call without rebuilding it.
        servico = std::make_shared<ComprovanteService>(empresas, impressoras, config);
        configurarImpressora(32);
    }
    // Undoes the database state before the base class tears down its own.
    void TearDown() override
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Starts from the stored row when there is one, so a second call changes that printer's
    // settings instead of describing another one. After a test has emptied the table it falls back
    // to a default row.
    void configurarImpressora(int colunas, EnumPrinterMode modo = EnumPrinterMode::modo2)
    {
        ImpressoraConfigDto r = impressoras->getFirst().value_or(ImpressoraConfigDto{});
        r.impressoraHabilitada = true;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        // The sink's port is chosen at run time, so it has to be written into the row for jobs to
        // arrive there.
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        r.numeroColunas = colunas;
        // Below 48 columns counts as 58 mm paper: 32 and 42 give 58, 48 gives 80.
        r.tamanhoBobinaImpressora = colunas < 48 ? 58 : 80;
        r.configuracao = modo;
        impressoras->saveOrUpdate(r);
    }
    // Runs a coroutine to its end from synchronous test code, waiting up to 10 seconds. A timeout
    // fails the test, but the assertion returns only from this helper; the calling test goes on.
    template <typename T>
    void executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 10000));
        // Rethrowing the stored pointer keeps the exception's real type, which the tests that
        // expect a specific printer exception depend on.
        if (out->error) std::rethrow_exception(out->error);
    }
    // Turns a refused print into its message. A print that succeeds gives a marker text, so the
    // comparison fails readably; exceptions not derived from AppException pass through.
    QString erroDe(QCoro::Task<void> task)
    {
        try {
            executar(std::move(task));
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(sem erro)");
    }
    // The paper of each job received so far, one line per printed line.
    QStringList trabalho(int n)
    {
        // Job n is the connection with that index, so n + 1 connections must have closed before
        // its bytes are complete. Indices go on counting across all prints of one test.
        EXPECT_TRUE(sink.waitForCloses(n + 1));
        const auto todos = sink.connections();
        // If the job never came, the wait above has already recorded the failure; the empty list
        // keeps the access below inside its bounds.
        if (static_cast<int>(todos.size()) <= n) return {};
        const std::string& s = todos[static_cast<size_t>(n)];
        // The length is given explicitly because a printer command stream may hold zero bytes,
        // which would otherwise end the text early.
        return EscPosDecoder::plainText(QByteArray(s.data(), static_cast<qsizetype>(s.size()))).split(QLatin1Char('\n'));
    }
    // Compares whole lines, leading spaces included, so it also checks centring and indentation.
    static bool contem(const QStringList& linhas, const QString& linha) { return linhas.contains(linha); }
    // Ignores indentation and matches the start of a line, case included: "TOTAL R$" does not stop
    // at "Sub Total R$". It gives the first match, or -1, which tests use to show that a line is
    // absent.
    static int indice(const QStringList& linhas, const QString& inicio)
    {
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].trimmed().startsWith(inicio)) return i;
        return -1;
    }

    // Declared first, so it is destroyed after the services that print to it.
    TcpSink sink;
    // Kept as the concrete type, since tests set its company directly.
    std::shared_ptr<EmpresaMemoria> empresas = std::make_shared<EmpresaMemoria>();
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<ConfigComprovantesService> config = std::make_shared<ConfigComprovantesService>();
    // Built in SetUp for each test, from the three services above.
    std::shared_ptr<ComprovanteService> servico;
};

TEST_F(ComprovantesTest, SaleReceiptLineByLineOnANarrowAndAWidePrinter)
{
    // The items add up to 2 × 5 + 4.50 = 14.50. Only the sale total is replaced below, so subtotal
    // and total must print different amounts.
    VendaDto v = venda({item(QStringLiteral("Pão de queijo"), 2, 5), item(QStringLiteral("Café coado"), 1, 4.5)});
    v.valorTotal = 12.0;  // a service fee on top
    VendaTaxaServicoDto taxa;
    taxa.nome = QStringLiteral("Taxa de serviço");
    taxa.selecionada = true;
    taxa.valorTotal = 2.5;
    v.taxasServico = {taxa};
    v.observacao = QString();
    // 20 in cash against a total of 12 makes the expected change 8.
    v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::dinheiro, 20, 20)};
    NotaFiscalDto nota;
    nota.numero = 1234;
    nota.serie = 1;

    executar(servico->imprimirVendaNaoFiscal(v, nota, false));
    // Reading the job waits for it to finish, so the printer row can be changed for the next one.
    const QStringList estreito = trabalho(0);
    configurarImpressora(48);
    executar(servico->imprimirVendaNaoFiscal(v, std::nullopt, false));
    const QStringList largo = trabalho(1);

    // 32 columns: the values stand right-aligned on their own line below the description.
    EXPECT_EQ(estreito.value(0), QStringLiteral("       Fulano Lanches Ltda"));
    // The title is centred: 12 characters on 32 columns leave 20, so 10 spaces stand before it.
    EXPECT_TRUE(contem(estreito, QStringLiteral("          VENDA 001.57")));
    // Accents are folded to plain letters before printing, so the search uses "Pao", not "Pão".
    const int pao = estreito.indexOf(QStringLiteral("Pao de queijo"));
    ASSERT_GE(pao, 0);
    // Quantity with unit, unit price and line total form one block that is pushed to the right
    // edge.
    EXPECT_EQ(estreito[pao + 1], QStringLiteral("2UN X 5,00 10,00").rightJustified(32));
    // Label and value fill the line together: 12 characters of label plus a field of 20 make 32.
    // The other totals follow the same sum, 8 + 24.
    EXPECT_EQ(estreito[indice(estreito, QStringLiteral("Sub Total R$"))], QStringLiteral("Sub Total R$") + QStringLiteral("14,50").rightJustified(20));
    EXPECT_EQ(estreito[indice(estreito, QStringLiteral("TOTAL R$"))], QStringLiteral("TOTAL R$") + QStringLiteral("12,00").rightJustified(24));
    EXPECT_EQ(estreito[indice(estreito, QStringLiteral("TROCO R$"))], QStringLiteral("TROCO R$") + QStringLiteral("8,00").rightJustified(24));
    // The note number is padded with zeros to nine digits, the series is not.
    EXPECT_TRUE(contem(estreito, QStringLiteral("NFC-e Nro. 000001234 Serie 1")));
    EXPECT_TRUE(contem(estreito, QStringLiteral("Obs.: "))) << "an empty observation still prints its label";
    EXPECT_TRUE(estreito.join(QLatin1Char('\n')).trimmed().endsWith(QStringLiteral("--- corte ---")));
    // 48 columns: one line per item, no note line.
    EXPECT_EQ(largo[indice(largo, QStringLiteral("Pao de queijo"))],
              QStringLiteral("Pao de queijo") + QStringLiteral("2UN X 5,00 10,00").rightJustified(35));
    // The second print was given no note, so the line must be absent.
    EXPECT_EQ(indice(largo, QStringLiteral("NFC-e")), -1);

    // Checks the raw bytes of both jobs. The loop variable is unsigned because a plain char may be
    // signed, and then no value would ever reach 0x80.
    for (const std::string& job : sink.connections())
        for (unsigned char c : job)
            if (c >= 0x80) ADD_FAILURE() << "a byte outside ASCII reached the printer";
}

// The same withdrawal is printed for two companies that differ only in their document, then its
// cancellation is printed.
TEST_F(ComprovantesTest, HeaderNamesALegalPersonByItsLegalNameAndHidesANaturalPersonsDocument)
{
    // Both documents carry punctuation, so the choice between them has to work on formatted input
    // as well: 14 digits select the legal name and the CNPJ line, 11 digits the trade name and no
    // such line.
    struct Caso {
        QString documento;
        QString legenda;
        bool cnpj;
    } casos[] = {{QStringLiteral("11.222.333/0001-81"), QStringLiteral("Fulano Lanches Ltda"), true},
                 {QStringLiteral("123.456.789-09"), QStringLiteral("Fulano Lanches"), false}};
    int job = 0;
    for (const Caso& c : casos) {
        empresas->empresa = empresaPadrao(c.documento);
        empresas->empresa->logoEmpresa = QByteArray("nao e imagem");  // a logo with the switch off prints nothing
        // A negative amount makes this a withdrawal. The heading tells the direction, so the value
        // is expected without its sign.
        executar(servico->imprimirSangriaSuprimento(-50, std::nullopt, false));
        // The counter goes on after the loop, because the sink still holds the earlier jobs; the
        // cancellation below is job 2.
        const QStringList l = trabalho(job++);
        EXPECT_EQ(l.value(0).trimmed(), c.legenda);
        EXPECT_EQ(indice(l, QStringLiteral("CNPJ: ")) >= 0, c.cnpj) << c.documento.toStdString();
        EXPECT_GE(indice(l, QStringLiteral("NAO E DOCUMENTO FISCAL")), 0);
        EXPECT_GE(indice(l, QStringLiteral("SANGRIA")), 0);
        EXPECT_EQ(l[indice(l, QStringLiteral("Dinheiro"))], QStringLiteral("Dinheiro") + QStringLiteral("R$ 50,00").rightJustified(24));
    }
    // Unlike the withdrawal itself, its cancellation keeps the minus sign. An empty reason must
    // leave no reason line.
    executar(servico->imprimirCancelamentoSangriaSuprimento(-50, QString(), false));
    const QStringList cancelamento = trabalho(job++);
    EXPECT_GE(indice(cancelamento, QStringLiteral("CANCELAMENTO DE SANGRIA")), 0);
    EXPECT_EQ(cancelamento[indice(cancelamento, QStringLiteral("Valor"))],
              QStringLiteral("Valor") + QStringLiteral("-R$ 50,00").rightJustified(27));
    EXPECT_EQ(indice(cancelamento, QStringLiteral("Motivo")), -1);
    EXPECT_EQ(indice(cancelamento, QStringLiteral("CNPJ")), -1) << "the simplified header";
}

TEST_F(ComprovantesTest, ItemsMergeCompositionsOnceAndTheAttendantLayoutKeepsItsOrder)
{
    // Two burgers with one extra at 3 each: the extra is expected once, multiplied by the item
    // quantity, as R$ 6,00.
    VendaItemDto bacon = item(QStringLiteral("X-Burguer"), 2, 20);
    VendaItemComplementoItemDto extra;
    extra.descricao = QStringLiteral("Bacon");
    extra.preco = 3;
    bacon.vendaItemComplementoItems = {extra};
    VendaItemComposicaoDto pizza;
    pizza.base.id = QStringLiteral("c1");
    pizza.descricao = QStringLiteral("Pizza grande");
    pizza.unidade = QStringLiteral("UN");
    pizza.valorUnitario = 60;
    pizza.valorTotalBruto = 60;
    // The halves cost nothing themselves; the price of 60 sits on the composition.
    VendaItemDto calabresa = item(QStringLiteral("Calabresa"), 0.5, 0), mussarela = item(QStringLiteral("Mussarela"), 0.5, 0);
    // The halves occur twice in the data, among the sale's items and inside the composition, and
    // this id links them. The receipt must still print the pizza once, with the halves below it.
    calabresa.idVendaItemComposicao = mussarela.idVendaItemComposicao = QStringLiteral("c1");
    pizza.itens = {calabresa, mussarela};
    VendaItemDto suco = item(QStringLiteral("Suco"), 1, 8), suco2 = suco;
    // Another id on an otherwise equal item shows that merging does not depend on the item id.
    suco2.base.id = QStringLiteral("outro");
    VendaDto v = venda({bacon, calabresa, mussarela, suco, suco2});
    v.composicoes = {pizza};
    // Set by hand, since the helper sees neither extras nor compositions: 40 + 6 + 60 + 16 = 122.
    v.valorTotal = v.valorTotalLiquidoItens = 122;
    executar(servico->imprimirVendaNaoFiscal(v, std::nullopt, false));
    const QStringList l = trabalho(0);
    EXPECT_EQ(l.count(QStringLiteral("Pizza grande")), 1);
    const int pizzaLinha = l.indexOf(QStringLiteral("Pizza grande"));
    // One line stands between the name and the halves, hence the offset of 2. A quantity of 0.5
    // prints as the fraction 1/2.
    EXPECT_EQ(l.value(pizzaLinha + 2), QStringLiteral(" 1/2  Calabresa"));
    EXPECT_EQ(l.value(pizzaLinha + 3), QStringLiteral(" 1/2  Mussarela"));
    EXPECT_TRUE(contem(l, QStringLiteral("+ Bacon (R$ 6,00)")));
    EXPECT_TRUE(contem(l, QStringLiteral("2UN X 8,00 16,00").rightJustified(32))) << "equal items print as one line";

    // The kitchen order: attendants A, B, A and one without: A's two items, then B, then "Nao informado.".
    VendaItemDto a1 = item(QStringLiteral("Suco"), 1, 8), b1 = item(QStringLiteral("Agua"), 1, 3), a2 = item(QStringLiteral("Suco"), 1, 8),
                 semAtendente = item(QStringLiteral("Cafe"), 1, 4);
    // The first and third items share an attendant but are not neighbours, so the layout has to
    // gather them. The last item gets no attendant at all.
    a1.operador = a2.operador = VendaOperador{QStringLiteral("a"), QStringLiteral("Ana")};
    b1.operador = VendaOperador{QStringLiteral("b"), QStringLiteral("Bia")};
    VendaDto mesa = venda({a1, b1, a2, semAtendente});
    mesa.tipoVenda = EnumTipoVenda::atendimento;
    VendaAtendimentoDto atendimento;
    atendimento.idMesa = QStringLiteral("m4");
    atendimento.identificador = QStringLiteral("4");
    mesa.atendimento = atendimento;
    mesa.numeroAtendimento = 12;
    // This document is built directly instead of through the service, so company and printer
    // settings are passed in here.
    ComprovantePedidoAtendimento pedido(empresaPadrao(), *impressoras->getFirst(), false, mesa, mesa.vendaItens, {}, std::nullopt);
    executar(pedido.build());
    const QStringList k = trabalho(1);
    // 21 characters on 32 columns leave 11, and the odd space goes to the left: 6 before the text.
    EXPECT_TRUE(contem(k, QStringLiteral("      MESA 4 - VENDA 001.57")));
    EXPECT_GE(indice(k, QStringLiteral("Nro. atendimento 12")), 0);
    QStringList ordem;
    // Keeps only attendant headings and item lines, in printed order, so that the comparison
    // covers grouping and nothing else.
    for (const QString& linha : k)
        if (linha.trimmed().startsWith(QStringLiteral("Atendente: ")) || linha.startsWith(QStringLiteral("1UN "))) ordem << linha.trimmed();
    // Groups follow the first appearance of each attendant. The two juices stay separate lines
    // here, while the sale receipt merges equal items.
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("Atendente: Ana"), QStringLiteral("1UN Suco"), QStringLiteral("1UN Suco"),
                                  QStringLiteral("Atendente: Bia"), QStringLiteral("1UN Agua"),
                                  QStringLiteral("Atendente: Nao informado."), QStringLiteral("1UN Cafe")}));
}

TEST_F(ComprovantesTest, TicketsGoInJobsOfTenWithoutInitialisingAndAFractionIsRoundedUp)
{
    // 23 tickets split into two full jobs and a rest of 3. A quantity of 2.5 becomes 3 tickets,
    // and zero gives an empty list, not a job with no tickets.
    EXPECT_EQ(ComprovanteTicket::ticketsPorImpressao(23), (QList<int>{10, 10, 3}));
    EXPECT_EQ(ComprovanteTicket::ticketsPorImpressao(2.5), (QList<int>{3}));
    EXPECT_EQ(ComprovanteTicket::ticketsPorImpressao(0), QList<int>{});

    // An item sold by weight gets one ticket showing the weight. If its quantity were treated as a
    // ticket count, 1.25 would round up to 2.
    VendaItemDto queijo = item(QStringLiteral("Queijo"), 1.25, 40, QStringLiteral("KG"), 3);
    VendaItemDto cancelado = item(QStringLiteral("Refri"), 1, 6);
    cancelado.cancelado = true;
    // Twelve pastries need two jobs and the cheese a third; the cancelled drink must add none.
    executar(servico->imprimirTicket(venda({item(QStringLiteral("Pastel"), 12, 7), queijo, cancelado}), false));
    // 10 + 2 pastel tickets, one cheese ticket; no composition job.
    ASSERT_TRUE(sink.waitForCloses(3));
    const auto jobs = sink.connections();
    // The exact count shows that nothing was printed for the cancelled item, and stopping here
    // keeps the indexing below in range.
    ASSERT_EQ(jobs.size(), 3u);
    // Covers the two pastry jobs. With a start position of 0, rfind can match only at the very
    // beginning, so any result other than 0 means that the job does not begin with that command.
    for (int n = 0; n < 2; ++n)
        EXPECT_NE(jobs[static_cast<size_t>(n)].rfind("\x1b@", 0), 0u) << "a ticket job after clear() starts without ESC @";
    // Each ticket carries this title once, so counting titles counts tickets.
    EXPECT_EQ(EscPosDecoder::plainText(QByteArray::fromStdString(jobs[0])).count(QStringLiteral("TICKET - VENDA 001.57")), 10);
    EXPECT_EQ(EscPosDecoder::plainText(QByteArray::fromStdString(jobs[1])).count(QStringLiteral("TICKET - VENDA 001.57")), 2);
    // The three decimal places come from the item's unit setting, not from the value 1.25.
    EXPECT_TRUE(EscPosDecoder::plainText(QByteArray::fromStdString(jobs[2])).contains(QStringLiteral("1,250 KG")));
}

// Each step leaves more than one condition unmet and expects the message of the one that is
// checked first.
TEST_F(ComprovantesTest, ServiceChecksTheSaleThenThePrinterThenTheCompany)
{
    // A counter sale without an attendance number: wrong type for a conference and nothing to
    // print as a number.
    VendaDto balcao = venda({item(QStringLiteral("Suco"), 1, 8)});
    // Removes the row saved by SetUp. The next two calls still report the sale, which shows that
    // the sale is checked before the printer.
    SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM impressora_config"));
    EXPECT_EQ(erroDe(servico->imprimirConferencia(balcao, std::nullopt, false)),
              QStringLiteral("A venda deve ser do tipo \"Delivery\" ou \"Atendimento\"."));
    EXPECT_EQ(erroDe(servico->imprimirNumeroAtendimento(balcao, false)), QStringLiteral("A venda precisa ter número de atendimento."));
    // Caught by hand because the exception type matters here as well as the message.
    try {
        executar(servico->imprimirVendaNaoFiscal(balcao, std::nullopt, false));
        ADD_FAILURE();
    } catch (const PrinterNotConfiguredException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impressora não configurada."));
    }
    // Now both printer and company are absent, and the printer is the one reported. Restoring only
    // the printer then brings out the company message.
    empresas->empresa.reset();
    EXPECT_EQ(erroDe(servico->imprimirSangriaSuprimento(10, std::nullopt, false)), QStringLiteral("Impressora não configurada."));
    configurarImpressora(32);
    EXPECT_EQ(erroDe(servico->imprimirSangriaSuprimento(10, std::nullopt, false)), QStringLiteral("Dados da empresa não encontrados."));
    // A printing error passes unchanged.
    empresas->empresa = empresaPadrao();
    // A printer that exists but is switched off is a different case from no printer: it has its
    // own exception type, and the service must not report it as enabled.
    ImpressoraConfigDto desligada = *impressoras->getFirst();
    desligada.impressoraHabilitada = false;
    impressoras->saveOrUpdate(desligada);
    EXPECT_THROW(executar(servico->imprimirSangriaSuprimento(10, std::nullopt, false)), PrinterDisabledException);
    EXPECT_FALSE(servico->temImpressoraHabilitada());
}

TEST_F(ComprovantesTest, DeletedPixSalePrintsTheCancellationAndThenThePixReceipt)
{
    VendaDto v = venda({item(QStringLiteral("Suco"), 1, 25.5)});
    v.vendaCancelada = true;
    // Two payments of 10 and 15.50 make the 25.50 expected on both papers.
    VendaFormaPagamentoDto pix = pagamento(EnumFormaPagamento::pix, 10, 10), pix2 = pagamento(EnumFormaPagamento::pix, 15.5, 15.5);
    v.pagamento.formasPagamento = {pix, pix2};
    executar(servico->imprimirCancelamento(v, std::nullopt, false));
    // One call produced two jobs: first the cancellation, then the PIX receipt.
    const QStringList cancelamento = trabalho(0), recibo = trabalho(1);
    EXPECT_GE(indice(cancelamento, QStringLiteral("CANCELAMENTO")), 0);
    // The label takes 23 of the 32 columns, which leaves 9 for the value.
    EXPECT_EQ(cancelamento[indice(cancelamento, QStringLiteral("Cancelamento - TOTAL R$"))],
              QStringLiteral("Cancelamento - TOTAL R$") + QStringLiteral("25,50").rightJustified(9));
    EXPECT_LT(indice(recibo, QStringLiteral("PIX")), indice(recibo, QStringLiteral("CANCELAMENTO")));
    EXPECT_EQ(recibo[indice(recibo, QStringLiteral("TOTAL R$"))], QStringLiteral("TOTAL R$") + QStringLiteral("25.50").rightJustified(24));

    // One PIX payment: no total line. The QR receipt of a charge.
    v.vendaCancelada = false;
    // With a single payment a total would only repeat it, so none is expected.
    v.pagamento.formasPagamento = {pix};
    executar(servico->imprimirComprovantePix(v, v.pagamento.formasPagamento, false));
    EXPECT_EQ(indice(trabalho(2), QStringLiteral("TOTAL R$")), -1);
    // The count of charges comes before the number of this one: arguments 2 and 1 print as "1/2".
    executar(servico->imprimirQrCodePix(QStringLiteral("00020126pix"), 2, 1, DoubleExtension::money(10), false));
    const QStringList qr = trabalho(3);
    EXPECT_GE(indice(qr, QStringLiteral("Pagamento PIX 1/2")), 0);
    EXPECT_GE(indice(qr, QStringLiteral("R$ 10,00")), 0);
}

TEST_F(ComprovantesTest, TerminalTransactionShowsItsInstalmentsAndRefusesAPaymentWithoutOne)
{
    VendaFormaPagamentoDto semTransacao = pagamento(EnumFormaPagamento::cartaoCredito, 100, 100);
    // The refusal happens before anything is sent, so the first job in the sink belongs to the
    // valid payment below.
    EXPECT_EQ(erroDe(servico->imprimirComprovanteTransacaoPOS(semTransacao, false)), QStringLiteral("Transação não informada"));
    VendaFormaPagamentoDto cartao = semTransacao;
    // An empty transaction is enough to pass the check; the fields set next are the ones looked
    // for on the paper.
    cartao.transacao = VendaFormaPagamentoTransacaoDto{};
    cartao.transacao->parcela = 3;
    cartao.transacao->codigoAutorizacao = QStringLiteral("778899");
    cartao.transacao->dataHoraTransacao = QDateTime(QDate(2026, 12, 14), QTime(10, 35));
    executar(servico->imprimirComprovanteTransacaoPOS(cartao, false));
    const QStringList l = trabalho(0);
    // The instalment value is the payment divided by their number: 100 / 3, rounded to 33,33.
    EXPECT_TRUE(contem(l, QStringLiteral("3x R$ 33,33")));
    EXPECT_TRUE(contem(l, QStringLiteral("Data/Hora 14/12/26 10:35")));
    EXPECT_GE(indice(l, QStringLiteral("AUT 778899")), 0);
}

// One closing is printed three times while its data change: cash only, then a conference of an
// open till, then closed again with a card amount.
TEST_F(ComprovantesTest, CashClosingAlwaysListsTheThreeCashKindsAndCardKindsOnlyAboveZero)
{
    FechamentoCaixaDto f;
    f.dataAbertura = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    f.dataFechamento = QDateTime(QDate(2026, 12, 14), QTime(18, 0));
    FechamentoCaixaFormaPagamentoDto dinheiro, credito;
    dinheiro.formaPagamento = EnumFormaPagamento::dinheiro;
    dinheiro.valor = 4.5;
    credito.formaPagamento = EnumFormaPagamento::cartaoCredito;
    // At zero the card must print no breakdown, unlike cash.
    credito.valor = 0;
    f.fechamentoCaixaFormaPagamentos = {dinheiro, credito};
    // The payment and its change net 10 − 5.50 = 4.50, the same amount as the cash total above.
    FechamentoCaixaOperacaoItem pago, troco;
    pago.valor = 10;
    troco.valor = -5.5;
    troco.identificadorVenda = QStringLiteral("001.5");
    f.operacoes = {pago, troco};
    // An empty device name leaves out the device line.
    executar(servico->imprimirFechamentoCaixa(f, QString(), false));
    const QStringList l = trabalho(0);
    EXPECT_GE(indice(l, QStringLiteral("FECHAMENTO DE CAIXA")), 0);
    EXPECT_TRUE(contem(l, QStringLiteral("Abertura: 14/12/2026 08:00")));
    EXPECT_EQ(indice(l, QStringLiteral("Dispositivo")), -1);
    const int d = l.indexOf(QStringLiteral("Dinheiro") + QStringLiteral("4,50").rightJustified(24));
    ASSERT_GE(d, 0);
    // The three lines directly below the cash total, in fixed order, with zeros printed too.
    // Indented label and value again fill 32 columns, as in 13 + 19.
    EXPECT_EQ(l.mid(d + 1, 3), (QStringList{QStringLiteral("   Negociacao") + QStringLiteral("4,50").rightJustified(19),
                                           QStringLiteral("   Suprimento") + QStringLiteral("0,00").rightJustified(19),
                                           QStringLiteral("   Sangria") + QStringLiteral("0,00").rightJustified(22)}));
    // This label belongs to the card breakdown, so its absence shows that the card at zero was
    // skipped.
    EXPECT_EQ(indice(l, QStringLiteral("A vista")), -1);

    // The conference of the credit card while open: "Final: -", the instalments of a sale.
    f.dataFechamento.reset();
    FechamentoCaixaOperacaoItem parcelado;
    parcelado.formaPagamento = EnumFormaPagamento::cartaoCredito;
    parcelado.valor = 100;
    parcelado.tipoParcelamento = EnumFormaPagamentoCartaoCredito::parcelado;
    parcelado.parcela = 3;
    // Replaces the cash operations, and the next line raises the card, second in the list, to the
    // same 100, so total and operation agree.
    f.operacoes = {parcelado};
    f.fechamentoCaixaFormaPagamentos[1].valor = 100;
    executar(servico->imprimirConferenciaDeCaixa(f, EnumFormaPagamento::cartaoCredito, QStringLiteral("Caixa 1"), false));
    const QStringList c = trabalho(1);
    // With the closing date cleared, a dash stands in its place.
    EXPECT_TRUE(contem(c, QStringLiteral("Final: -")));
    EXPECT_TRUE(contem(c, QStringLiteral("Parcelado em 3X")));
    EXPECT_TRUE(contem(c, QStringLiteral("Dispositivo: Caixa 1")));
    EXPECT_EQ(c[indice(c, QStringLiteral("TOTAL R$"))], QStringLiteral("TOTAL R$") + QStringLiteral("100,00").rightJustified(24));

    // Closed again, now with the card above zero: all three card kinds appear, including those at
    // 0,00.
    f.dataFechamento = QDateTime(QDate(2026, 12, 14), QTime(18, 0));
    executar(servico->imprimirFechamentoCaixa(f, QString(), false));
    const QStringList comCartao = trabalho(2);
    const int cc = indice(comCartao, QStringLiteral("Cartao de credito"));
    EXPECT_EQ(comCartao.mid(cc + 1, 3), (QStringList{QStringLiteral("   A vista") + QStringLiteral("0,00").rightJustified(22),
                                                    QStringLiteral("   Parcelado") + QStringLiteral("100,00").rightJustified(20),
                                                    QStringLiteral("   Indefinido") + QStringLiteral("0,00").rightJustified(19)}));
}

TEST_F(ComprovantesTest, SaleConferenceTellsWhatIsMissingAndTheChangeToTakeAlong)
{
    VendaDto v = venda({item(QStringLiteral("Pizza"), 1, 50)});
    v.tipoVenda = EnumTipoVenda::atendimento;
    VendaAtendimentoDto a;
    a.idMesa = QStringLiteral("m4");
    a.identificador = QStringLiteral("4");
    v.atendimento = a;
    VendaItemDto cancelado = item(QStringLiteral("Refri"), 1, 6);
    cancelado.cancelado = true;
    // Appended after the sale was built, so its price of 6 never entered the totals; it must not
    // appear on the paper either.
    v.vendaItens.append(cancelado);
    v.valorTotalLiquidoItens = v.valorTotal = 50;
    v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::dinheiro, 30, 30)};
    // A negative change means money still owed: 50 less the 30 paid prints as 20,00 under "FALTA".
    v.valorTroco = -20;
    executar(servico->imprimirConferencia(v, std::nullopt, false));
    const QStringList l = trabalho(0);
    EXPECT_GE(indice(l, QStringLiteral("AGUARDE A EMISSAO DO DOCUMENTO")), 0);
    EXPECT_GE(indice(l, QStringLiteral("CONFERENCIA - VENDA 001.57")), 0);
    EXPECT_GE(indice(l, QStringLiteral("Mesa 4")), 0);
    EXPECT_EQ(l[indice(l, QStringLiteral("TOTAL"))], QStringLiteral("TOTAL") + QStringLiteral("50,00").rightJustified(27));
    EXPECT_EQ(l[indice(l, QStringLiteral("FALTA"))], QStringLiteral("FALTA") + QStringLiteral("20,00").rightJustified(27));
    // Item total and sale total are both 50, and no separate subtotal line is expected.
    EXPECT_EQ(indice(l, QStringLiteral("Sub Total")), -1);
    EXPECT_EQ(indice(l, QStringLiteral("Refri")), -1);

    // A delivery paid in cash on delivery, nothing paid yet.
    VendaDto d = venda({item(QStringLiteral("Pizza"), 1, 62.5)});
    d.tipoVenda = EnumTipoVenda::delivery;
    VendaDelivery entrega;
    entrega.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
    // The customer will pay the courier with 100 in cash, so for a sale of 62.50 the change to
    // carry is 37.50.
    entrega.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 100};
    d.delivery = entrega;
    executar(servico->imprimirConferencia(d, std::nullopt, false));
    const QStringList e = trabalho(1);
    EXPECT_TRUE(contem(e, QStringLiteral("Entrega no endereco")));
    EXPECT_TRUE(contem(e, QStringLiteral("Pagamento em dinheiro")));
    EXPECT_TRUE(contem(e, QStringLiteral("Troco para R$ 100,00")));
    EXPECT_TRUE(contem(e, QStringLiteral("Levar R$ 37,50 de troco")));
    // No payment is registered on this sale, so the payment section must be absent; the lines
    // above come from the delivery data.
    EXPECT_EQ(indice(e, QStringLiteral("Forma de Pagamento")), -1);
}

TEST_F(ComprovantesTest, PictureModeReceiptIsOnePng400Wide)
{
    // This mode yields a picture instead of a command stream, so the test reads the image from the
    // document, not from the sink.
    configurarImpressora(32, EnumPrinterMode::pos);
    VendaDto v = venda({item(QStringLiteral("Café coado"), 1, 4.5)});
    v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::dinheiro, 10, 10)};
    // Built directly because the test needs the document object afterwards to fetch its bytes.
    ComprovanteVendaNaoFiscal doc(empresaPadrao(), *impressoras->getFirst(), false, v, std::nullopt);
    executar(doc.build());
    QByteArray png;
    // The coroutine takes the document and the output as parameters instead of captures, so it
    // does not lean on the temporary lambda object. Both references stay valid, as the locals
    // outlive the call that waits for it.
    executar([](ComprovanteVendaNaoFiscal& d, QByteArray& out) -> QCoro::Task<void> {
        QCoro::Task<QByteArray> lendo = d.comprovante->getBytes();
        out = co_await std::move(lendo);
    }(doc, png));
    // Checks the signature before decoding, so a result in another format fails here and not as an
    // image of width 0.
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage imagem = QImage::fromData(png);
    EXPECT_EQ(imagem.width(), 400);
    // Only a lower bound, since the height follows from the amount of content.
    EXPECT_GT(imagem.height(), 400);
    imagem.save(QStringLiteral("/tmp/wt60_venda_pos.png"));
}

// ---- receipt settings ----

class ConfigComprovantesTest : public DbTest {};

// Covers two sources of defaults: the row created along with the database, and the values handed
// out when the table is empty.
TEST_F(ConfigComprovantesTest, NewDatabaseHoldsTheDefaultsAndAnEmptyTableGivesThemUnstored)
{
    ConfigComprovantesService service;
    const auto stored = service.getFirst();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->base.dataHoraCriado);
    ConfigComprovantesDto padrao = ConfigComprovantesFactory::newDto();
    // Id and timestamps differ from row to row, so they are copied over and the comparison covers
    // the settings alone.
    padrao.base = stored->base;
    EXPECT_EQ(*stored, padrao);
    EXPECT_FALSE(padrao.habilitadoNumeroAtendimento || padrao.habilitadoTicket || padrao.habilitadoLogoEmpresa);
    EXPECT_FALSE(stored->proximoNumeroAtendimento);

    db().execute(QStringLiteral("DELETE FROM config_comprovantes"));
    // Reading from an empty table gives a ready id but no creation time, and the count of 0 below
    // shows that reading stores nothing. Saving that same object then creates the row.
    ConfigComprovantesDto vazio = service.getConfig();
    EXPECT_TRUE(vazio.base.id);
    EXPECT_FALSE(vazio.base.dataHoraCriado);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_comprovantes")).toInt(), 0);
    vazio.proximoNumeroAtendimento = 7;
    service.saveOrUpdate(vazio);
    EXPECT_EQ(service.getConfig().proximoNumeroAtendimento, 7);
}

TEST_F(ConfigComprovantesTest, RowMappingReadsOnlyOneAsTrueAndKeepsANullCounter)
{
    const auto& tabela = configComprovantesBound();
    ConfigComprovantesDto r = ConfigComprovantesFactory::newDto();
    r.habilitadoTicket = true;
    r.habilitadoVenda = false;
    // Runs once without a counter and once with 42, so that an absent value is not read back as 0.
    for (std::optional<int> proximo : {std::optional<int>(), std::optional<int>(42)}) {
        r.proximoNumeroAtendimento = proximo;
        // Takes back the saved object, so the second round works on the same row and the id used
        // below is the stored one.
        r = ConfigComprovantesService().saveOrUpdate(r);
        const auto lido = ConfigComprovantesService().getById(r.base.id);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->proximoNumeroAtendimento, proximo);
        EXPECT_TRUE(lido->habilitadoTicket);
        EXPECT_FALSE(lido->habilitadoVenda);
    }
    const auto colunas = tabela.toMap(r);
    // Adding or removing a mapped column changes this count, so it has to be updated along with
    // the table.
    EXPECT_EQ(colunas.size(), 19u);
    // Writes a value that the mapping itself would not produce. Only 1 reads as true, so 2 must
    // come back as false.
    db().execute(QStringLiteral("UPDATE config_comprovantes SET habilitado_pix = 2"));
    EXPECT_FALSE(ConfigComprovantesService().getById(r.base.id)->habilitadoPix);
}

TEST(ConfigComprovantesStore, SwitchingTheAttendanceNumberGivesAMissingCounterOne)
{
    auto store = ConfigComprovantesFactory::newStore();
    // Switching on without a counter starts it at 1.
    store->setHabilitadoNumeroAtendimento(true);
    EXPECT_EQ(store->proximoNumeroAtendimento, 1);
    store->proximoNumeroAtendimento = 9;
    // Switching off must not discard the counter: 9 survives into the stored form.
    store->setHabilitadoNumeroAtendimento(false);
    EXPECT_EQ(store->toDto().proximoNumeroAtendimento, 9);
    EXPECT_FALSE(store->toDto().habilitadoNumeroAtendimento);
    // This setter writes the company logo field. The value is then taken through the stored form
    // into a new store, to show that it survives both conversions.
    store->setHabilitadoImpressaoLogo(true);
    EXPECT_TRUE(ConfigComprovantesFactory::fromDto(store->toDto())->habilitadoLogoEmpresa.peek());
    // Start and end together pin the first and last fields of the text and the lack of a trailing
    // line break.
    EXPECT_TRUE(store->toString().startsWith(QStringLiteral("habilitadoCancelamento: true,\n")));
    EXPECT_TRUE(store->toString().endsWith(QStringLiteral("habilitadoLogoEmpresa: true")));
}

// Every document's plain text at each paper width and command set, against the files in golden/.
// QUELVO_GRAVAR_GOLDEN=1 rewrites them (then read the diff before committing).
TEST_F(ComprovantesTest, GoldenPlainTextOfEveryDocumentPerWidthAndCommandSet)
{
    // Copies the current sleep function before it is replaced, because the replacement outlives
    // this test unless it is put back.
    const auto dormir = ImpressaoComprovanteService::sleeper();
    // Pauses between jobs would only add waiting time here, so they are turned into nothing.
    ImpressaoComprovanteService::sleeper() = [](std::chrono::milliseconds) {};
    // Restores it in a destructor, because a failed ASSERT leaves the test early and would skip a
    // plain statement at the end.
    struct Restaurar {
        std::function<void(std::chrono::milliseconds)> s;
        ~Restaurar() { ImpressaoComprovanteService::sleeper() = s; }
    } restaurar{dormir};
    VendaItemDto xburguer = item(QStringLiteral("X-Burguer"), 2, 20);
    VendaItemComplementoItemDto bacon;
    bacon.descricao = QStringLiteral("Bacon");
    bacon.preco = 3;
    xburguer.vendaItemComplementoItems = {bacon};
    xburguer.observacao = QStringLiteral("Sem cebola");
    VendaItemComposicaoDto pizza;
    pizza.base.id = QStringLiteral("c1");
    pizza.descricao = QStringLiteral("Pizza grande");
    pizza.unidade = QStringLiteral("UN");
    pizza.qtd = 1;
    pizza.valorUnitario = pizza.valorTotalBruto = 60;
    VendaItemDto calabresa = item(QStringLiteral("Calabresa"), 0.5, 0), mussarela = item(QStringLiteral("Mussarela"), 0.5, 0);
    calabresa.idVendaItemComposicao = mussarela.idVendaItemComposicao = QStringLiteral("c1");
    pizza.itens = {calabresa, mussarela};
    // The juice description has 36 characters: too long for 32 columns but not for 42 or 48, so
    // the widths differ in more than padding.
    VendaDto v = venda({xburguer, calabresa, mussarela, item(QStringLiteral("Suco de laranja natural com gengibre"), 1, 8),
                        item(QStringLiteral("Queijo"), 1.25, 40, QStringLiteral("KG"), 3)});
    v.composicoes = {pizza};
    // Matches what the payments below count towards the sale, 100 + 58 = 158; the helper's own sum
    // leaves out the composition.
    v.valorTotalLiquidoItens = v.valorTotal = 158;
    v.numeroAtendimento = 12;
    v.observacao = QStringLiteral("Entregar na portaria");
    // 60 in cash of which 58 count, hence the change of 2 set below.
    VendaFormaPagamentoDto pix = pagamento(EnumFormaPagamento::pix, 100, 100), dinheiro = pagamento(EnumFormaPagamento::dinheiro, 60, 58);
    v.pagamento.formasPagamento = {pix, dinheiro};
    v.valorTroco = 2;
    // Copied only now, so the table sale has the same items, payments and change; later edits to
    // one do not reach the other.
    VendaDto mesa = v;
    mesa.tipoVenda = EnumTipoVenda::atendimento;
    VendaAtendimentoDto a;
    a.idMesa = QStringLiteral("m4");
    a.identificador = QStringLiteral("4");
    mesa.atendimento = a;
    ContaPagarReceberDto conta;
    conta.documento = QStringLiteral("001.57-1/2");
    conta.vencimento = QDateTime(QDate(2027, 1, 15), QTime(0, 0));
    conta.valor = 79;
    // Both instalments start as copies of the first, 2 × 79 = 158; the second then gets its own
    // number and due date.
    QList<ContaPagarReceberDto> contas{conta, conta};
    contas[1].documento = QStringLiteral("001.57-2/2");
    contas[1].vencimento = QDateTime(QDate(2027, 2, 15), QTime(0, 0));
    VendaFormaPagamentoDto cartao = pagamento(EnumFormaPagamento::cartaoCredito, 100, 100);
    cartao.transacao = VendaFormaPagamentoTransacaoDto{};
    cartao.transacao->parcela = 3;
    cartao.transacao->codigoAutorizacao = QStringLiteral("778899");
    cartao.transacao->dataHoraTransacao = QDateTime(QDate(2026, 12, 14), QTime(10, 35));
    FechamentoCaixaDto f;
    f.dataAbertura = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    f.dataFechamento = QDateTime(QDate(2026, 12, 14), QTime(18, 0));
    FechamentoCaixaFormaPagamentoDto emDinheiro;
    emDinheiro.formaPagamento = EnumFormaPagamento::dinheiro;
    emDinheiro.valor = 58;
    f.fechamentoCaixaFormaPagamentos = {emDinheiro};
    NotaFiscalDto nota;
    nota.numero = 1234;
    nota.serie = 1;

    // Holds a function instead of a task, because a task runs once while each document is printed
    // again for each profile. The job count is how many connections to wait for.
    struct Documento {
        QString nome;
        int jobs;
        std::function<QCoro::Task<void>()> imprimir;
    };
    // The lambdas capture by reference, so the data above must stay unchanged and in scope until
    // the last profile has run. The order here is also the order of the sections in the golden
    // files.
    std::vector<Documento> documentos;
    documentos.push_back(Documento{QStringLiteral("venda"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirVendaNaoFiscal(v, nota, false); })});
    documentos.push_back(Documento{QStringLiteral("conferencia"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirConferencia(mesa, std::nullopt, false); })});
    documentos.push_back(Documento{QStringLiteral("numero atendimento"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirNumeroAtendimento(v, false); })});
    documentos.push_back(Documento{QStringLiteral("crediario"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirCrediario(v, contas, false); })});
    documentos.push_back(Documento{QStringLiteral("pix"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirComprovantePix(v, v.pagamento.formasPagamento, false); })});
    documentos.push_back(Documento{QStringLiteral("transacao pos"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirComprovanteTransacaoPOS(cartao, false); })});
    // Two jobs, since the sale includes a PIX payment that gets its own receipt.
    documentos.push_back(Documento{QStringLiteral("cancelamento"), 2, std::function<QCoro::Task<void>()>([&] { return servico->imprimirCancelamento(v, nota, false); })});
    documentos.push_back(Documento{QStringLiteral("fechamento"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirFechamentoCaixa(f, QStringLiteral("Caixa 1"), false); })});
    documentos.push_back(Documento{QStringLiteral("conferencia de caixa"), 1, std::function<QCoro::Task<void>()>([&] {
                                       return servico->imprimirConferenciaDeCaixa(f, EnumFormaPagamento::dinheiro, QStringLiteral("Caixa 1"), false);
                                   })});
    documentos.push_back(Documento{QStringLiteral("sangria"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirSangriaSuprimento(-50, QStringLiteral("Troco"), false); })});
    documentos.push_back(Documento{QStringLiteral("cancelamento sangria"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirCancelamentoSangriaSuprimento(-50, QStringLiteral("Erro"), false); })});
    // Four jobs: burgers, juice, cheese and the pizza as one composition.
    documentos.push_back(Documento{QStringLiteral("ticket"), 4, std::function<QCoro::Task<void>()>([&] { return servico->imprimirTicket(v, false); })});
    // Reads the printer row when called, so it gets the settings of the profile in progress.
    documentos.push_back(Documento{QStringLiteral("teste"), 1, std::function<QCoro::Task<void>()>([&] { return servico->imprimirTeste(*impressoras->getFirst()); })});
    // The name becomes part of the golden file's name, so the three profiles with 48 columns need
    // different ones.
    struct Perfil {
        QString nome;
        int colunas;
        EnumPrinterMode modo;
    };
    const Perfil perfis[] = {{QStringLiteral("32"), 32, EnumPrinterMode::modo2},
                             {QStringLiteral("42"), 42, EnumPrinterMode::modo2},
                             {QStringLiteral("48"), 48, EnumPrinterMode::modo2},
                             {QStringLiteral("48_modo1"), 48, EnumPrinterMode::modo1},
                             {QStringLiteral("48_elgin"), 48, EnumPrinterMode::elgin}};
    const bool gravar = qEnvironmentVariableIntValue("QUELVO_GRAVAR_GOLDEN") == 1;
    // The footer's clock and the fresh ids are the only moving parts.
    const QRegularExpression agora(QStringLiteral("\\d\\d/\\d\\d/\\d{2,4} \\d\\d:\\d\\d(:\\d\\d)?"));
    // Runs on across documents and profiles, because the sink keeps all jobs of the test.
    size_t job = 0;
    for (const Perfil& p : perfis) {
        configurarImpressora(p.colunas, p.modo);
        QString texto;
        for (const auto& [nome, jobs, doc] : documentos) {
            executar(doc());
            // Waits for the announced number of jobs; without it, a later job of the same document
            // could slip into the next section.
            ASSERT_TRUE(sink.waitForCloses(static_cast<int>(job) + jobs)) << nome.toStdString();
            texto += QStringLiteral("#### ") + nome + u'\n';
            // A document may be several jobs (tickets, cancellation with PIX): take all of them.
            const auto todos = sink.connections();
            // Takes whatever has arrived beyond the last position, so an extra job also ends up in
            // the text and shows as a difference.
            for (; job < todos.size(); ++job)
                texto += EscPosDecoder::plainText(QByteArray::fromStdString(todos[job])).replace(agora, QStringLiteral("<agora>")) + u'\n';
        }
        const QString caminho = QStringLiteral(QUELVO_GOLDEN_DIR "/comprovantes_%1.txt").arg(p.nome);
        QFile arquivo(caminho);
        // In writing mode the file is replaced and nothing is compared for this profile.
        if (gravar) {
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            arquivo.write(texto.toUtf8());
            continue;
        }
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
        const QStringList esperado = QString::fromUtf8(arquivo.readAll()).split(u'\n'), obtido = texto.split(u'\n');
        // Runs to the longer of the two texts, with value() giving an empty string past the end,
        // so surplus or absent lines of text are noticed. The first difference stops the test and
        // names the profile and the line, counted from 1.
        for (qsizetype i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
            ASSERT_EQ(obtido.value(i), esperado.value(i)) << p.nome.toStdString() << " line " << i + 1;
    }
}
