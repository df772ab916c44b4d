/*
 * Checks the text of the usage and error events as they leave the program, using a recording
 * receiver in place of the real service. Each case clears the recorder, calls one sender and
 * compares the event name and the whole "detalhe" object as text, so key order and number format
 * count too. The fixture sets a known session and customer number, which supply the default keys
 * that precede the event's own. The last tests cover when nothing may be sent, the masking of
 * secrets and the switch that turns collection off.
 */
#include <functional>
#include <stdexcept>

#include <QTimeZone>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "coleta_gravada.h"
#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/coleta_dados/coleta_erros_util.h"
#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/nota_fiscal/enum_situacao_nota_fiscal.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/analytics/coleta_dados.h"
#include "shared/analytics/coleta_detalhes.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/api/api_context.h"
#include "shared/utils/instalacao_settings.h"
#include "work_dir_test.h"

using Json = nlohmann::ordered_json;
using test_support::ColetaGravada;

namespace {

// The keys every "detalhe" starts with, in this order. The user and role come from the session
// that SetUp defines, so changing either there means changing this text.
const char* const kPadrao =
    R"("nome":"Tarmelo","baseCentralizadaAtivada":false,"ambienteServidor":null,"usuario":"caixa1","funcaoUsuario":"Caixa")";

// Gives the events a known customer number. It is a number here and arrives as the text "4711".
class ClienteConhecido : public IApiContext {
public:
    std::optional<qint64> idCliente() override { return 4711; }
};

class ColetaEventosTest : public test_support::WorkDirTest {
protected:
    // The work directory comes first because the recorder and the settings are used on top of it.
    // Session and API context are set through static calls, so TearDown has to undo them or they
    // would reach the next test.
    void SetUp() override
    {
        WorkDirTest::SetUp();
        coleta = std::make_unique<ColetaGravada>();
        ColetaDetalhes::definirSessao(QStringLiteral("caixa1"), QStringLiteral("Caixa"));
        ApiContext::install(std::make_shared<ClienteConhecido>());
    }
    void TearDown() override
    {
        ApiContext::install(nullptr);
        ColetaDetalhes::definirSessao(std::nullopt, std::nullopt);
        coleta.reset();
        WorkDirTest::TearDown();
    }
    // The one body that arrived, after `enviar` ran.
    Json unico(const std::function<void()>& enviar)
    {
        // Forgets what earlier cases sent, so that only the events of this call are counted.
        coleta->limpar();
        enviar();
        const auto r = coleta->recebidos();
        if (r.size() != 1) {
            // ASSERT cannot be used here: it leaves the function with a plain return, which does
            // not compile where a Json has to be returned.
            ADD_FAILURE() << r.size() << " eventos";
            return Json();
        }
        return r[0].corpo;
    }
    // The counterpart of unico for cases where no event, or a given number of them, is expected.
    size_t quantos(const std::function<void()>& enviar)
    {
        coleta->limpar();
        enviar();
        return coleta->recebidos().size();
    }

    std::unique_ptr<ColetaGravada> coleta;
};

// The total has three decimals so that rounding shows: the copied sale sends 10.56, while the
// other sale events keep 10.555. The change is 20 minus 10.555, or 9.445.
VendaDto vendaExemplo(bool comPagamentos)
{
    VendaDto v;
    v.base.id = QStringLiteral("v-1");
    v.tipoVenda = EnumTipoVenda::delivery;
    v.valorTotal = 10.555;
    v.valorPago = 20;
    v.valorTroco = 9.445;
    v.valorTotalBrutoItens = 10.555;
    v.valorTotalLiquido = 10.555;
    v.dataHoraFinalizada = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    if (comPagamentos) {
        VendaFormaPagamentoDto p;
        p.base.id = QStringLiteral("p-1");
        p.formaPagamento = EnumFormaPagamento::dinheiro;
        p.valor = 20;
        p.valorVenda = 10.555;
        v.pagamento.formasPagamento << p;
        // A payment with no method set. It must still be listed, with a null method and zero
        // values, and not be skipped.
        VendaFormaPagamentoDto semForma;
        semForma.base.id = QStringLiteral("p-2");
        v.pagamento.formasPagamento << semForma;
    }
    return v;
}

}  // namespace

TEST_F(ColetaEventosTest, UsageEventsCarryTheDefaultsThenTheirOwnKeys)
{
    ImpressoraConfigDto impressora;
    impressora.impressoraHabilitada = true;
    impressora.nomeImpressora = QStringLiteral("Balcão");
    impressora.aumentarFonteImpressao = false;
    impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
    impressora.numeroColunas = 48;
    impressora.configuracao = EnumPrinterMode::modo1;
    impressora.gavetaDinheiroHabilitado = false;
    // Copied before the paper width is set, so this variant has none and must send "bobina" as
    // null, while the original sends "80MM".
    ImpressoraConfigDto semBobina = impressora;
    impressora.tamanhoBobinaImpressora = 80;

    PontoImpressaoConfigDto ponto;
    ponto.descricao = QStringLiteral("Cozinha");
    ponto.servidor = QStringLiteral("192.168.0.20");
    ponto.porta = QStringLiteral("9100");
    ponto.numeroColunas = 42;
    ponto.tamanhoBobinaImpressora = EnumTamanhoBobinaImpressora::bobina58MM;

    NotaFiscalDto nota;
    nota.modelo = EnumModelo::NFCe;
    nota.valorTotal = 35.9;
    nota.ambienteProducao = false;
    nota.offline = true;

    VendaDto tipoNenhum = vendaExemplo(false);
    tipoNenhum.tipoVenda.reset();

    // In the sale rows the flag picks the view, true for "Grid" and false for "Lista". A sale
    // without payments leaves out the "formasPagamento" key altogether and does not send an empty
    // list. "qtdItens" is 0 because the example sale has no items.
    const struct {
        const char* nome;
        std::function<void()> enviar;
        const char* evento;
        std::string detalhe;  // after the defaults
    } casos[] = {
        {"impressora", [&] { ColetaDadosUtil::impressoraConfig(impressora); }, "Impressora",
         R"("impressora":{"habilitada":true,"nome":"Balcão","fonteAumentada":false,"tipoComunicacao":"Impressão via rede","bobina":"80MM","numeroColunas":48,"modoCompatibilidade":"Modo 1"},)"
         R"("gaveta":{"gavetaDinheiroHabilitada":false,"gavetaComandoAbertura":null,"gavetaModelo":null})"},
        {"impressora sem bobina", [&] { ColetaDadosUtil::impressoraConfig(semBobina); }, "Impressora",
         R"("impressora":{"habilitada":true,"nome":"Balcão","fonteAumentada":false,"tipoComunicacao":"Impressão via rede","bobina":null,"numeroColunas":48,"modoCompatibilidade":"Modo 1"},)"
         R"("gaveta":{"gavetaDinheiroHabilitada":false,"gavetaComandoAbertura":null,"gavetaModelo":null})"},
        {"ponto", [&] { ColetaDadosUtil::pontoImpressao(ponto, 7); }, "Ponto de impressão",
         R"("descricao":"Cozinha","servidor":"192.168.0.20","porta":"9100","fonteAumentada":false,"tipoComunicacao":"Impressão via rede","bobina":"58MM","numeroColunas":42,"quantidadeProdutos":7)"},
        {"duplicado", [] { ColetaDadosUtil::catalogoOnlineDuplicado(QStringLiteral("cat-9")); }, "Pedido do Catálogo Online duplicado",
         R"("idCatalogoOnline":"cat-9")"},
        {"copiada", [] { ColetaDadosUtil::vendaCopiada(vendaExemplo(true)); }, "Venda copiada",
         R"("valorTotal":10.56,"tipoVenda":"Delivery","idVenda":"v-1","qtdItens":0)"},
        {"venda com pagamentos", [] { ColetaDadosUtil::venda(true, vendaExemplo(true)); }, "Venda",
         R"("valorTotal":10.555,"tipoVenda":"Delivery","finalizada":true,"idVenda":"v-1","modoVisualizacao":"Grid",)"
         R"("formasPagamento":[{"formaPagamento":"Dinheiro"},{"formaPagamento":null}])"},
        {"venda sem pagamentos nem tipo", [&] { ColetaDadosUtil::venda(false, tipoNenhum); }, "Venda",
         R"("valorTotal":10.555,"tipoVenda":"","finalizada":true,"idVenda":"v-1","modoVisualizacao":"Lista")"},
        {"nfc-e em homologação", [&] { ColetaDadosUtil::nfc(nota); }, "NFC-e",
         R"("valorTotal":35.9,"ambiente":"homologação","offline":true)"},
        {"limpar", [] { ColetaDadosUtil::limparXmls(12); }, "Limpar XMLs", R"("qtdXmlsApagados":12)"},
        {"login", [] { ColetaDadosUtil::realizouLogin(); }, "Login", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Json corpo = unico(c.enviar);
        EXPECT_EQ(corpo["evento"], c.evento);
        EXPECT_EQ(corpo["idCliente"], "4711");
        EXPECT_EQ(corpo["produto"], "Quelvo Vendas");
        // The comma is added only when the event has keys of its own; "Login" sends just the
        // defaults. Comparing the dumped text also catches a changed key order, which comparing
        // parsed values might not.
        EXPECT_EQ(corpo["detalhe"].dump(), std::string("{") + kPadrao + (c.detalhe.empty() ? "" : ",") + c.detalhe + "}");
    }
    // Deleting no files is not worth an event, so a count of zero sends nothing at all.
    EXPECT_EQ(quantos([] { ColetaDadosUtil::limparXmls(0); }), 0u);

    // Nobody logged in, no customer number known.
    ColetaDetalhes::definirSessao(std::nullopt, std::nullopt);
    // Without a context the customer number falls back to "0", and without a session the user and
    // role are null. The keys stay in place in both cases.
    ApiContext::install(nullptr);
    const Json corpo = unico([] { ColetaDadosUtil::limparXmls(1); });
    EXPECT_EQ(corpo["idCliente"], "0");
    EXPECT_TRUE(corpo["detalhe"]["usuario"].is_null());
    EXPECT_TRUE(corpo["detalhe"]["funcaoUsuario"].is_null());
}

TEST_F(ColetaEventosTest, ErrorEventsOfTheSaleReadAsTheServiceExpects)
{
    // The two sales start out equal. Only the second gets a customer and delivery data, so each
    // difference between the two blocks of the event can be traced to those fields.
    VendaDto aSalvar = vendaExemplo(true);
    VendaDto salva = vendaExemplo(true);
    VendaClienteDto cliente;
    cliente.nomeCliente = QStringLiteral("Maria");
    salva.cliente = cliente;
    VendaDelivery delivery;
    delivery.taxaEntrega = VendaDeliveryTaxaEntrega{QStringLiteral("Centro"), 5};
    delivery.idCatalogoOnline = QStringLiteral("cat-1");
    salva.delivery = delivery;

    Json corpo = unico([&] {
        ColetaErrosUtil::vendaComFormasPagamentoIndevidas(QStringLiteral("Formas não carregadas"), QString(), aSalvar, salva);
    });
    EXPECT_EQ(corpo["evento"], "Venda");
    EXPECT_EQ(corpo["erro"], "Formas não carregadas");
    EXPECT_EQ(corpo["notificar"], false);
    // No trace was given, and the field then holds the word null as text, not a JSON null.
    EXPECT_EQ(corpo["stackTrace"], "null");
    // Both sales have the same payments, so one text serves for each block and for the validation
    // event further down.
    const std::string pagamentos =
        R"([{"idFormaPagamento":"p-1","formaPagamento":"Dinheiro","valor":20.0,"valorVenda":10.555},)"
        R"({"idFormaPagamento":"p-2","formaPagamento":null,"valor":0.0,"valorVenda":0.0}])";
    // The sale without a customer reads "Não selecionado" and has a delivery fee of 0.0. The saved
    // one shows "Maria" and 5.0, and its catalogue id alone turns "isCatalogoOnline" to true.
    EXPECT_EQ(corpo["detalhe"].dump(),
              std::string("{") + kPadrao +
                  R"(,"vendaASalvar":{"idVenda":"v-1","tipoVenda":"Delivery","finalizada":true,"cliente":"Não selecionado","idNotaFiscal":null,"taxaEntrega":0.0,)"
                  R"("valorTotalBrutoItens":10.555,"valorTotalLiquido":10.555,"valorTotal":10.555,"valorPago":20.0,"valorTroco":9.445,"isIFood":false,"isCatalogoOnline":false,"formasPagamento":)" +
                  pagamentos +
                  R"(},"vendaSalva":{"idVenda":"v-1","tipoVenda":"Delivery","finalizada":true,"cliente":"Maria","idNotaFiscal":null,"taxaEntrega":5.0,)"
                  R"("valorTotalBrutoItens":10.555,"valorTotalLiquido":10.555,"valorTotal":10.555,"valorPago":20.0,"valorTroco":9.445,"isIFood":false,"isCatalogoOnline":true,"formasPagamento":)" +
                  pagamentos + "}}");

    // Unlike the payment event, this one asks for a notification and passes on the trace it was
    // given.
    corpo = unico([&] { ColetaErrosUtil::validacaoVenda(QStringLiteral("Venda inválida"), QStringLiteral("#0 validar"), aSalvar); });
    EXPECT_EQ(corpo["evento"], "Sincronização Venda");
    EXPECT_EQ(corpo["notificar"], true);
    EXPECT_EQ(corpo["stackTrace"], "#0 validar");
    // The sale's fields lie directly in the details here, not in a nested block. "isDelivery"
    // follows the sale type, so it is true although no delivery data is set, and the delivery
    // block still goes out with all its keys null.
    EXPECT_EQ(corpo["detalhe"].dump(),
              std::string("{") + kPadrao +
                  R"(,"idVenda":"v-1","tipoVenda":"Delivery","finalizada":true,"valorTotal":10.555,"valorPago":20.0,"descontoPercentual":0.0,"descontoReais":0.0,"isDelivery":true,)"
                  R"("delvery":{"status":null,"tipoEntrega":null,"momentoCobranca":null,"formaPagamentoEntrega":null,"troco":null,"taxaEntrega":null},"formasPagamento":)" +
                  pagamentos + "}");
}

TEST_F(ColetaEventosTest, ErrorEventsWithoutRecordsAndTheirNames)
{
    // Four of these events carry only the defaults, so their name and error text are all that
    // tells them apart. The order event adds its id and code after the defaults.
    const struct {
        const char* nome;
        std::function<void()> enviar;
        const char* evento;
        std::string proprios;
    } casos[] = {
        {"excluir", [] { ColetaErrosUtil::deletarBancoClienteCloud(QStringLiteral("falhou"), QString()); }, "Excluir banco do Cloud", ""},
        {"desabilitar", [] { ColetaErrosUtil::desabilitarReplicacaoRedeLocal(QStringLiteral("falhou"), QString()); }, "Desabilitar replicação", ""},
        {"habilitar", [] { ColetaErrosUtil::habilitarReplicacaoRedeLocal(QStringLiteral("falhou"), QString()); }, "Habilitar replicação", ""},
        {"caches", [] { ColetaErrosUtil::invalidarCachesAoTrocarDeAmbiente(QStringLiteral("falhou"), QString()); },
         "Invalidação de caches ao trocar servidor da sincronização", ""},
        {"ifood", [] { ColetaErrosUtil::aceitacaoAutomaticaIfood(QStringLiteral("falhou"), QStringLiteral("o-1"), QStringLiteral("7A2F"), QString()); },
         "Aceitação Automática Ifood", R"(,"orderId":"o-1","orderCodigo":"7A2F")"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Json corpo = unico(c.enviar);
        EXPECT_EQ(corpo["evento"], c.evento);
        EXPECT_EQ(corpo["erro"], "falhou");
        // None of these failures asks for a notification, in contrast to the validation events.
        EXPECT_EQ(corpo["notificar"], false);
        EXPECT_EQ(corpo["detalhe"].dump(), std::string("{") + kPadrao + c.proprios + "}");
    }
}

TEST_F(ColetaEventosTest, StockAndPurchaseEventsWithNothingToAverageSendZeros)
{
    const QDateTime criado(QDate(2026, 5, 6), QTime(8, 30));
    BalancoEstoqueDto balanco;
    balanco.base.dataHoraCriado = criado;
    balanco.status = EnumStatusBalancoEstoque::finalizado;
    // Each difference is the counted stock minus the previous one: 5 - 2 = 3, 1 - 4 = -3 and 3 - 3
    // = 0. That gives a largest of 3.0, a smallest of -3.0 and a mean of 0.0.
    for (const auto& [contado, anterior] : {std::pair{5.0, 2.0}, {1.0, 4.0}, {3.0, 3.0}}) {
        BalancoEstoqueItemDto i;
        i.qtdEstoque = contado;
        i.estoqueAnterior = anterior;
        balanco.itens.push_back(i);
    }
    BalancoEstoqueItemDto apagado;
    // A count this large would upset every figure of the event. The expected three items and the
    // largest difference of 3.0 show that deleted items are left out.
    apagado.qtdEstoque = 900;
    apagado.base.dataHoraDeletado = criado;
    balanco.itens.push_back(apagado);
    // The copy keeps the four items but has them all marked deleted below. The mean then has
    // nothing to divide by and must come out as 0.0.
    BalancoEstoqueDto soApagados = balanco;
    // The status picks the event name: a pending count is sent as "Salvou" and a finished one as
    // "Finalizou".
    soApagados.status = EnumStatusBalancoEstoque::pendente;
    soApagados.base.dataHoraCriado.reset();
    for (auto& i : soApagados.itens) i.base.dataHoraDeletado = criado;

    // Two items: one linked automatically, one created during the entry; neither has an
    // invoice line, so both count as without barcode.
    EstoqueFinalizacaoEntradaDto entrada;
    entrada.entrada.base.id = QStringLiteral("e-1");
    entrada.entrada.tipoEntrada = EnumTipoEntrada::manual;
    EntradaItemDto vinculado;
    vinculado.analytics.vinculadoAutomaticamente = true;
    // The default item has no link flag, so it counts as created during the entry: one created,
    // one linked automatically and none linked by hand.
    entrada.entrada.itens = {vinculado, EntradaItemDto{}};
    // The last value of each is the margin. The mean is (30.0 + 45.56) / 2 = 37.78.
    entrada.produtosGerenciaCusto = {ProdutoGerenciaCustoDto{QStringLiteral("p"), 1, 2, 30.0},
                                     ProdutoGerenciaCustoDto{QStringLiteral("q"), 1, 2, 45.56}};
    EstoqueFinalizacaoEntradaDto semCustos = entrada;
    // With no cost records the margin mean is 0.0, while the item counts stay the same as for the
    // full entry.
    semCustos.produtosGerenciaCusto.clear();
    // An entry with no items and no type set here. The counts and the mean must be zero, and the
    // type still reads as the manual one.
    EstoqueFinalizacaoEntradaDto vazia;
    vazia.entrada.base.id = QStringLiteral("e-2");

    NotaFiscalCompraDto compra;
    compra.chaveAcesso = QStringLiteral("35260512345678000199550010000001231000001234");
    // Sent with two decimals, so 10.006 becomes 10.01.
    compra.valorTotal = 10.006;
    compra.dataHoraEmissao = criado;

    // For the uncounted stock events the first flag picks the name, "Pulou" or "Continuou", and
    // the other three fill the keys in the order they are passed. The group text and the entry
    // type are taken from the program's own functions, so this table does not fix their wording.
    const struct {
        const char* nome;
        std::function<void()> enviar;
        const char* evento;
        std::string detalhe;  // after the defaults
    } casos[] = {
        {"menu fiscal", [] { ColetaDadosUtil::menuFiscalPAFNFCe(QStringLiteral("Mesas abertas")); }, "Menu fiscal PAF-NFC-e",
         R"("registro":"Mesas abertas")"},
        {"pulou", [] { ColetaDadosUtil::balancoEstoqueSemContagemPularOuContinuar(true, false, true, false); },
         "Balanco estoque - Pulou sem contagem", R"("zerouTodos":false,"editouAlgumItem":true,"editouTodosItensManualmente":false)"},
        {"continuou", [] { ColetaDadosUtil::balancoEstoqueSemContagemPularOuContinuar(false, true, false, true); },
         "Balanco estoque - Continuou sem contagem", R"("zerouTodos":true,"editouAlgumItem":false,"editouTodosItensManualmente":true)"},
        {"zerou", [] { ColetaDadosUtil::balancoEstoqueZerarTodos(QStringLiteral("Bebidas, Doces"), 14); }, "Balanco estoque - Zerou todos",
         R"("quantidadeItens":14,"grupos":"Bebidas, Doces")"},
        {"finalizou", [&] { ColetaDadosUtil::balancoEstoqueFinalizarOuSalvar(balanco); }, "Balanco estoque - Finalizou",
         R"("maiorQuebra":3.0,"menorQuebra":-3.0,"mediaQuebra":0.0,"quantidadeItens":3,"dataHoraCriado":"2026-05-06T08:30:00.000","grupos":")" +
             balanco.gruposDisplay().toStdString() + "\""},
        {"só itens apagados", [&] { ColetaDadosUtil::balancoEstoqueFinalizarOuSalvar(soApagados); }, "Balanco estoque - Salvou",
         R"("maiorQuebra":0.0,"menorQuebra":0.0,"mediaQuebra":0.0,"quantidadeItens":0,"dataHoraCriado":null,"grupos":")" +
             soApagados.gruposDisplay().toStdString() + "\""},
        {"entrada", [&] { ColetaDadosUtil::finalizacaoEntrada(entrada, entrada.entrada); }, "Entrada",
         R"("quantidadeItens":2,"itensCadastrado":1,"itensVinculadoAutomaticamente":1,"itensVinculadoManualmente":0,"itensSemCodigoBarras":2,)"
         R"("mediaMargem":37.78,"tipoEntrada":")" + descricaoTipoEntrada(EnumTipoEntrada::manual).toStdString() + R"(","idEntrada":"e-1","idNotaFiscal":null)"},
        {"entrada sem custos", [&] { ColetaDadosUtil::finalizacaoEntrada(semCustos, semCustos.entrada); }, "Entrada",
         R"("quantidadeItens":2,"itensCadastrado":1,"itensVinculadoAutomaticamente":1,"itensVinculadoManualmente":0,"itensSemCodigoBarras":2,)"
         R"("mediaMargem":0.0,"tipoEntrada":")" + descricaoTipoEntrada(EnumTipoEntrada::manual).toStdString() + R"(","idEntrada":"e-1","idNotaFiscal":null)"},
        {"entrada sem itens", [&] { ColetaDadosUtil::finalizacaoEntrada(vazia, vazia.entrada); }, "Entrada",
         R"("quantidadeItens":0,"itensCadastrado":0,"itensVinculadoAutomaticamente":0,"itensVinculadoManualmente":0,"itensSemCodigoBarras":0,)"
         R"("mediaMargem":0.0,"tipoEntrada":")" + descricaoTipoEntrada(EnumTipoEntrada::manual).toStdString() + R"(","idEntrada":"e-2","idNotaFiscal":null)"},
        {"consulta", [] { ColetaDadosUtil::consultaDFe(7); }, "Consulta DFe", R"("quantidadeNotas":7)"},
        {"importada", [&] { ColetaDadosUtil::notaFiscalCompraImportada(compra); }, "NF importada",
         R"("chaveAcesso":"35260512345678000199550010000001231000001234","valorTotal":10.01,"dataEmissao":")" +
             criado.toString(Qt::ISODateWithMs).toStdString() + "\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Json corpo = unico(c.enviar);
        EXPECT_EQ(corpo["evento"], c.evento);
        // Every event here has keys of its own, so the comma after the defaults is unconditional.
        EXPECT_EQ(corpo["detalhe"].dump(), std::string("{") + kPadrao + "," + c.detalhe + "}");
    }
}

TEST_F(ColetaEventosTest, ErrorEventsOfComplementsDfeAndTheOpenRegister)
{
    const QDateTime apagadoEm(QDate(2026, 5, 6), QTime(9, 0));
    ProdComplementoDto complemento;
    complemento.base.id = QStringLiteral("c-1");
    complemento.base.dataHoraDeletado = apagadoEm;
    complemento.nome = QStringLiteral("Bordas");
    complemento.limiteMinimo = 1;
    complemento.limiteMaximo = 2;
    ProdComplementoItemDto item;
    item.base.id = QStringLiteral("i-1");
    item.descricao = QStringLiteral("Catupiry");
    item.preco = 4.5;
    complemento.itens = {item};
    // A copy with no deletion date and no items. The date must be sent as null and the items as an
    // empty list, so both keys are present in either case.
    ProdComplementoDto vivo = complemento;
    vivo.base.dataHoraDeletado.reset();
    vivo.itens = {};

    // The register that is already open. Its two payments add up to 50 + 25.5 = 75.5, which the
    // event reports as "valorTotal".
    FechamentoCaixaDto aberto;
    aberto.base.id = QStringLiteral("f-aberto");
    aberto.dataAbertura = QDateTime(QDate(2026, 5, 5), QTime(7, 0));
    FechamentoCaixaFormaPagamentoDto dinheiro;
    dinheiro.valor = 50;
    FechamentoCaixaFormaPagamentoDto pix;
    pix.formaPagamento = EnumFormaPagamento::pix;
    pix.valor = 25.5;
    aberto.fechamentoCaixaFormaPagamentos = {dinheiro, pix};
    // The register being opened has no payments of its own. The event names it as the main record
    // and gives the open one in the keys ending in "CaixaAberto".
    FechamentoCaixaDto novo;
    novo.base.id = QStringLiteral("f-novo");
    novo.dataAbertura = QDateTime(QDate(2026, 5, 6), QTime(7, 0));

    // Only the complement events ask for a notification. The manifestation and register senders
    // take no error text from the caller, so the messages expected for them are fixed ones.
    const struct {
        const char* nome;
        std::function<void()> enviar;
        const char* evento;
        const char* erro;
        bool notificar;
        std::string proprios;
    } casos[] = {
        {"complemento apagado", [&] { ColetaErrosUtil::validaComplemento(complemento, QStringLiteral("inválido"), QString()); },
         "Sincronização Complemento", "inválido", true,
         R"("idComplemento":"c-1","dataHoraDeletado":"2026-05-06T09:00:00.000","limiteMinimo":1.0,"limiteMaximo":2.0,)"
         R"("itens":[{"id":"i-1","descricao":"Catupiry","preco":4.5}])"},
        {"complemento vivo", [&] { ColetaErrosUtil::validaComplemento(vivo, QStringLiteral("inválido"), QString()); },
         "Sincronização Complemento", "inválido", true,
         R"("idComplemento":"c-1","dataHoraDeletado":null,"limiteMinimo":1.0,"limiteMaximo":2.0,"itens":[])"},
        {"consulta", [] { ColetaErrosUtil::consultaDfe(QStringLiteral("falhou"), QStringLiteral("passo 1"), QString()); },
         "Consulta DFe", "falhou", false, R"("log":"passo 1")"},
        {"manifestação", [] { ColetaErrosUtil::manifestacaoDfe(QStringLiteral("999"), QStringLiteral("3526"), EnumTipoManifestacao::cienciaOperacao); },
         "Manifestação DFe", "cStat não tratado em Manifestação DFe", false,
         R"("chaveAcesso":"3526","tipoManifestacao":"Ciencia da Operacao","cStat":"999")"},
        {"caixa", [&] { ColetaErrosUtil::fechamentoCaixa(aberto, novo, QString()); }, "Fechamento de Caixa",
         "Já existe um caixa aberto para este dispositivo.", false,
         R"("idFechamentoCaixa":"f-novo","dataAbertura":"2026-05-06T07:00:00.000","dataFechamento":null,"valorTotal":75.5,)"
         R"("idCaixaAberto":"f-aberto","dataAberturaCaixaAberto":"2026-05-05T07:00:00.000")"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Json corpo = unico(c.enviar);
        EXPECT_EQ(corpo["evento"], c.evento);
        EXPECT_EQ(corpo["erro"], c.erro);
        EXPECT_EQ(corpo["notificar"], c.notificar);
        EXPECT_EQ(corpo["idCliente"], "4711");
        // The complement's "nome" takes the default's place, as a key written over keeps its position.
        std::string padrao = kPadrao;
        // The 16 characters replaced are the first key and its value in kPadrao, quotes and colon
        // included. If the default name changes length, this number has to change with it.
        if (std::string(c.evento) == "Sincronização Complemento") padrao.replace(0, 16, R"("nome":"Bordas")");
        EXPECT_EQ(corpo["detalhe"].dump(), std::string("{") + padrao + "," + c.proprios + "}");
    }
}

TEST_F(ColetaEventosTest, TheProductionNoteGoesOnlyForTheHouseCompanyOnce)
{
    NotaFiscalDto nota;
    nota.modelo = EnumModelo::NFCe;
    nota.serie = 1;
    nota.numero = 321;
    nota.chaveAcesso = QStringLiteral("42260311222333000181650010000003211000003210");
    nota.valorTotal = 12.5;
    nota.ambienteProducao = true;
    nota.situacao = EnumSituacaoNotaFiscal::autorizada;
    // The offset of minus three hours is given explicitly, so the issue date goes out ending in
    // "-03:00" whatever the time zone of the machine running the test.
    nota.dataHoraEmissao = QDateTime(QDate(2026, 3, 4), QTime(10, 0), QTimeZone(-3 * 3600));

    ColetaErrosUtil::AmbienteNotaProducao::Empresa casa;
    casa.razaoSocial = QStringLiteral("QUELVO SISTEMAS LTDA");
    casa.nome = QStringLiteral("Quelvo");
    casa.cpfCnpj = QStringLiteral("11222333000181");
    // This flag decides whether the event is sent at all; the first of the silent cases turns it
    // off and changes nothing else.
    casa.deveMostrarDialogProducao = true;
    ColetaErrosUtil::AmbienteNotaProducao ambiente;
    std::optional<ColetaErrosUtil::AmbienteNotaProducao::Empresa> empresa = casa;
    // The loopback addresses come first on purpose. The event must pass over both and report
    // 192.168.0.9.
    QStringList enderecos{QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("192.168.0.9")};
    bool maquinaFalha = false;
    // The three callbacks capture the local variables by reference, so a later change to the
    // company, the addresses or the failure flag shows in the next call without building the
    // environment again.
    ambiente.empresa = [&] { return empresa; };
    ambiente.nomeMaquina = [&]() -> QString {
        if (maquinaFalha) throw std::runtime_error("sem plugin");
        return QStringLiteral("Dell Optiplex - i5 - 8 GB");
    };
    ambiente.enderecosRede = [&] { return enderecos; };

    Json corpo = unico([&] { ColetaErrosUtil::notaFiscalAutorizadaProducao(nota, ambiente); });
    EXPECT_EQ(corpo["evento"], "Nota Fiscal Autorizada em Produção");
    EXPECT_EQ(corpo["erro"], "Nota fiscal NFC-e 1/321 autorizada em ambiente de produção");
    EXPECT_EQ(corpo["notificar"], true);
    const std::string proprios =
        R"("razaoSocial":"QUELVO SISTEMAS LTDA","nomeEmpresa":"Quelvo","cpf/cnpj":"11222333000181","emailEmpresa":null,"modelo":"NFC-e","serie":1,"numero":321,)"
        R"("chaveAcesso":"42260311222333000181650010000003211000003210","valorTotal":12.5,"ambiente":"produção","dataEmissao":"2026-03-04T10:00:00.000-03:00",)"
        R"("situação":"Autorizada","nomeMaquina":"Dell Optiplex - i5 - 8 GB","ipMaquina":"192.168.0.9")";
    EXPECT_EQ(corpo["detalhe"].dump(), std::string("{") + kPadrao + "," + proprios + "}");
    // The trace is the details themselves, an entry per line, no indentation.
    const std::string pilha = corpo["stackTrace"].get<std::string>();
    // A search that starts at position 0 and must be found at 0 is a test for the prefix. Together
    // with the ending checked next, it fixes the line breaks and the lack of indentation.
    EXPECT_EQ(pilha.rfind("{\n\"nome\": \"Tarmelo\",\n\"baseCentralizadaAtivada\": false,\n", 0), 0u) << pilha;
    EXPECT_TRUE(pilha.ends_with(",\n\"ipMaquina\": \"192.168.0.9\"\n}")) << pilha;
    // Parsing the trace must give the details back, so it remains valid JSON despite its own
    // layout.
    EXPECT_EQ(Json::parse(pilha), corpo["detalhe"]);

    // With loopback addresses alone there is nothing useful to report. The event is still sent,
    // with a fixed text in place of the address.
    enderecos = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    corpo = unico([&] { ColetaErrosUtil::notaFiscalAutorizadaProducao(nota, ambiente); });
    EXPECT_EQ(corpo["detalhe"]["ipMaquina"], "Não disponível");

    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    // The order matters, as each case starts from the state the one before left. The third
    // restores the company so that only the denied status stands in the way, and the fourth
    // restores the status so that only the machine name fails.
    const Caso semEvento[] = {
        {"outra empresa", [&] { empresa->deveMostrarDialogProducao = false; }},
        {"sem empresa", [&] { empresa.reset(); }},
        {"não autorizada", [&] { empresa = casa; nota.situacao = EnumSituacaoNotaFiscal::denegada; }},
        {"máquina desconhecida", [&] { nota.situacao = EnumSituacaoNotaFiscal::autorizada; maquinaFalha = true; }},
    };
    for (const Caso& c : semEvento) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        // In the last case the machine name callback throws. The sender has to absorb that and
        // send nothing; if the exception got out, the test would fail.
        EXPECT_EQ(quantos([&] { ColetaErrosUtil::notaFiscalAutorizadaProducao(nota, ambiente); }), 0u);
    }
}

TEST_F(ColetaEventosTest, NoSecretOrQueryValueLeavesInTheTexts)
{
    const QString token = QStringLiteral("tok-8f3a2b19c4d7e6");
    // This value is known as a secret because it is stored in the installation settings; it is not
    // in the list registered on the next line.
    InstalacaoSettings::setValue(QStringLiteral("quelvoApiSecret"), token);
    // Adds values that the settings do not hold. The list comes from a function, which is replaced
    // with an empty one before the checks so that it does not stay for later tests.
    ColetaDetalhes::definirSegredos([] { return QStringList{QStringLiteral("senhaDoCertificado"), QStringLiteral("CSC-0001-ABCD")}; });
    DadosErro dados;
    dados.evento = QStringLiteral("Consulta DFe");
    // The secret appears twice, once in running text and once as a query value. The other query
    // value, 123, is no secret but is masked as well, because query values are hidden whatever
    // they hold.
    dados.erro = QStringLiteral("Falha com ") + token + QStringLiteral(" em https://sefaz.exemplo/ws?chave=123&token=") + token;
    dados.stackTrace = QStringLiteral("#0 abrir(senhaDoCertificado)\n#1 CSC-0001-ABCD");
    // The details are masked like the error and the trace, so a secret cannot get out through a
    // log kept there.
    dados.detalhe["log"] = ("Consulta em https://sefaz.exemplo/ws?nsu=9 com " + token).toStdString();
    const Json corpo = unico([&] { ColetaErros::enviar(dados); });
    ColetaDetalhes::definirSegredos({});

    // The address and the parameter names stay readable; only the values are replaced. The message
    // remains useful for finding the cause.
    EXPECT_EQ(corpo["erro"], "Falha com [omitido] em https://sefaz.exemplo/ws?chave=[omitido]&token=[omitido]");
    EXPECT_EQ(corpo["stackTrace"], "#0 abrir([omitido])\n#1 [omitido]");
    EXPECT_EQ(corpo["detalhe"]["log"], "Consulta em https://sefaz.exemplo/ws?nsu=[omitido] com [omitido]");
    // Searches the raw request body and not the parsed fields, so a secret would be found in any
    // part of it. The receiver's own key is included in the search.
    for (const auto& r : coleta->recebidos()) {
        for (const std::string& segredo : {token.toStdString(), std::string("senhaDoCertificado"), std::string("CSC-0001-ABCD"),
                                          std::string(test_support::FakeAnalytics::kChave)})
            EXPECT_EQ(r.pedido.body.find(segredo), std::string::npos) << segredo;
    }
}

TEST_F(ColetaEventosTest, TheInstallationSwitchStopsEveryEvent)
{
    InstalacaoSettings::setValue(QStringLiteral("coletaDadosHabilitada"), QStringLiteral("false"));
    // Covers a usage event, an error event and a call made directly on ColetaDados, so the switch
    // has to act below the two helper classes.
    EXPECT_EQ(quantos([] {
                  ColetaDadosUtil::limparXmls(3);
                  ColetaErrosUtil::deletarBancoClienteCloud(QStringLiteral("falhou"), QString());
                  ColetaDados::realizouLogin();
              }),
              0u);
    // Switching collection back on and getting one event shows that the zero above came from the
    // setting and not from a recorder that receives nothing.
    InstalacaoSettings::setValue(QStringLiteral("coletaDadosHabilitada"), QStringLiteral("true"));
    EXPECT_EQ(quantos([] { ColetaDadosUtil::limparXmls(3); }), 1u);
}
