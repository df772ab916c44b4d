// Print points (record, table, service) and the automatic receipts of a sale with its kitchen
// orders routed to several printers.
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

#include "component_test.h"
#include "escpos_decoder.h"
#include "impressao_fixture.h"
#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/services/pdv_comprovantes_automaticos.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/produto/services/produto_service.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/comprovante/ponto_impressao_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "tcp_sink.h"

using test_support::TcpSink;

namespace {

// Supplies a fixed company record, so receipts can be composed without a company row in the test
// database.
class EmpresaFixa : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        e.nome = QStringLiteral("Fulano Lanches");
        e.cpfCnpj = QStringLiteral("123.456.789-09");
        return e;
    }
};

// Reports the centralised base as active. It takes effect once passed to
// BaseCentralizadaContext::install and stays in force until another context or null is installed.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// The centralised base as the print points reach it: what was sent, answered as stored.
class SincPontos : public IPontoImpressaoConfigSincService {
public:
    // Both writes go through registrar, which notes the verb before answering. The unbinding call
    // below answers with nothing and leaves no trace in chamadas.
    PontoImpressaoConfigDto post(const PontoImpressaoConfigDto& p) override { return registrar(QStringLiteral("post"), p); }
    PontoImpressaoConfigDto put(const PontoImpressaoConfigDto& p) override { return registrar(QStringLiteral("put"), p); }
    std::optional<PontoImpressaoConfigDto> desvincularMonitorKds(const QString&) override { return std::nullopt; }
    // Verbs in call order; an empty list is how a test shows that no point was posted or put.
    QStringList chamadas;

private:
    PontoImpressaoConfigDto registrar(const QString& verbo, PontoImpressaoConfigDto p)
    {
        chamadas << verbo;
        // The creation time is filled in only when it is missing, so a new record comes back
        // looking stored while an existing one keeps its date.
        if (!p.base.dataHoraCriado) p.base.dataHoraCriado = QDateTime::currentDateTime();
        return p;
    }
};

class SincProdutos : public IProdutoSincService {
public:
    ProdutoDto post(const ProdutoDto& p) override { return p; }
    ProdutoDto put(const ProdutoDto& p) override { return p; }
    // Keeps each patch document whole, in call order, so a test can inspect its operations. The
    // empty answer means no updated products come back from the cloud.
    std::vector<ProdutoDto> updatePatch(const JsonPatchDocument& d) override
    {
        documentos.push_back(d);
        return {};
    }
    std::vector<JsonPatchDocument> documentos;
};

class NotasFixas : public INotaFiscalImpressaoLeitura {
public:
    // Answers only for the id of the one note it holds. Tests that leave nota untouched use this
    // to get a failed lookup for a sale that carries a note id.
    std::optional<NotaFiscalDto> getById(const QString& id) override { return id == nota.base.id ? std::optional(nota) : std::nullopt; }
    NotaFiscalDto nota;
};

class NfeFixa : public INfeConfigImpressaoLeitura {
public:
    std::optional<NfeConfigImpressao> getConfig() override { return config; }
    // Read afresh on each getConfig call, so a test can switch the setting between two runs of the
    // same object.
    std::optional<NfeConfigImpressao> config;
};

// Builds a line of one unit at 10, with the description doubling as the product id. An empty ponto
// makes an item that belongs to no print point.
VendaItemDto item(const QString& descricao, const std::optional<QString>& ponto)
{
    VendaItemDto i;
    // A fresh id per item keeps two lines apart even when their descriptions match.
    i.base.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    i.idProduto = descricao;
    i.descricao = descricao;
    i.unidade = QStringLiteral("UN");
    i.qtd = 1;
    i.valorUnitario = i.valorTotalBruto = i.valorTotalLiquido = 10;
    i.idPontoImpressaoConfig = ponto;
    return i;
}

// Builds an attendance sale for table 4. Tests that need another kind of sale start from this one
// and change tipoVenda.
VendaDto mesa(QList<VendaItemDto> itens)
{
    VendaDto v;
    v.base.id = QStringLiteral("v1");
    // Device 1 and sale code 57 are what the printed orders show as "VENDA 001.57", with the
    // device padded to three digits.
    v.codigoDispositivo = 1;
    v.codigoVenda = 57;
    v.tipoVenda = EnumTipoVenda::atendimento;
    VendaAtendimentoDto a;
    a.idMesa = QStringLiteral("m4");
    a.identificador = QStringLiteral("4");
    v.atendimento = a;
    v.vendaItens = std::move(itens);
    return v;
}

// Turns a raw printer job into readable text, so tests can search for words without the control
// bytes between them.
QString textoDe(const std::string& job) { return EscPosDecoder::plainText(bytesDe(job)); }

}  // namespace

// Runs the real services over the local repositories and replaces only the cloud side and the
// company data with doubles. Printing goes to sockets on the loopback address, so each test reads
// back the bytes a printer would have received.
class PontoImpressaoTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Closed before the creation data is reset, so the database that later calls open is built
        // from the settings made just below.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        // The order matters from here on: the product service takes its sync double, the point
        // service takes the product service, and the receipt service takes the point service.
        // Moving one up would hand over a null pointer.
        sincProdutos = std::make_shared<SincProdutos>();
        produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), sincProdutos);
        pontos = std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), sinc, produtos);
        servico = std::make_shared<ComprovanteService>(std::make_shared<EmpresaFixa>(), impressoras, config, pontos);
    }
    void TearDown() override
    {
        // The context is installed globally, so one left active would make the next test run
        // against a centralised base.
        BaseCentralizadaContext::install(nullptr);
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Creates a point through the same store a form would fill, with the port as text, and saves
    // it. The result is what the service returned, so callers can use its id to bind items and
    // products. All points share one host and differ by port.
    PontoImpressaoConfigDto ponto(const QString& descricao, int porta, bool habilitado = true)
    {
        auto s = PontoImpressaoConfigStoreFactory::novo();
        s->setDescricao(descricao);
        s->setServidor(QStringLiteral("127.0.0.1"));
        s->setPorta(QString::number(porta));
        s->setNumeroColunas(32);
        s->setImpressaoHabilitada(habilitado);
        PontoImpressaoConfigDto d = s->toDto();
        return pontos->saveOrUpdate(d);
    }
    // Starts from the saved printer when there is one, so a second call changes that record
    // instead of adding another. A test relies on this to disable the printer it enabled earlier.
    void impressoraPrincipal(int porta, bool habilitada = true)
    {
        ImpressoraConfigDto r = impressoras->getFirst().value_or(ImpressoraConfigDto{});
        r.impressoraHabilitada = habilitada;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        // The main printer keeps host and port in one string, whereas a print point holds them in
        // separate fields.
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(porta);
        r.numeroColunas = 32;
        r.tamanhoBobinaImpressora = 58;
        r.configuracao = EnumPrinterMode::modo2;
        impressoras->saveOrUpdate(r);
    }
    // Saves a product bound to the given point, or to none when idPonto is empty. It goes straight
    // through the local repository, so the sync double does not see it.
    ProdutoDto produtoNoPonto(const QString& descricao, const std::optional<QString>& idPonto)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        // Unit, group and subgroup are borrowed from whichever row comes first. This fixture
        // inserts none itself and depends on the rows the database is created with.
        p.prodUnidade->base.id = SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade LIMIT 1")).toString();
        p.prodGrupo->base.id = SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        if (idPonto) {
            p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
            // Only the id is filled in, as the binding needs nothing else of the point.
            p.pontoImpressao->base.id = idPonto;
        }
        produtos->produtos()->save(p);
        return p;
    }
    // Runs a task to its end, for up to 15 seconds, and hands back its exception instead of
    // throwing it. A null result means it raised nothing. A timeout is recorded with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    template <typename T>
    std::exception_ptr executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 15000));
        return out->error;
    }
    // Gives the text of an application error, or "(sem erro)" for null, so a comparison with an
    // expected message fails readably when nothing was thrown. An exception of another type passes
    // through and fails the test.
    static QString mensagem(std::exception_ptr e)
    {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const AppException& a) {
            return a.message();
        }
        return QStringLiteral("(sem erro)");
    }

    // The test framework builds a new fixture object per test, so the list of calls starts empty
    // each time.
    std::shared_ptr<SincPontos> sinc = std::make_shared<SincPontos>();
    std::shared_ptr<SincProdutos> sincProdutos;
    std::shared_ptr<ProdutoService> produtos;
    std::shared_ptr<PontoImpressaoConfigService> pontos;
    std::shared_ptr<ImpressoraConfigService> impressoras =
        std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    std::shared_ptr<ConfigComprovantesService> config = std::make_shared<ConfigComprovantesService>();
    std::shared_ptr<ComprovanteService> servico;
};

// Covers three faces of a point: the row as read back, the printer configuration derived from it,
// and the store that edits it.
TEST_F(PontoImpressaoTest, RecordReadsAnUnknownWidthAs80AndActsAsANetworkPrinter)
{
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), 9100);
    for (const QVariant& largura : {QVariant(0), QVariant(77), QVariant(-1), QVariant(58)}) {
        // Written by SQL because the record's enum could not carry widths such as 77 or -1 to the
        // reader.
        SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE config_ponto_impressao SET tamanho_bobina_impressora = ?"), {largura});
        // Of the four values only 58 is read as itself; 0, 77 and -1 all become 80 mm.
        EXPECT_EQ(pontos->getById(cozinha.base.id)->tamanhoBobinaImpressora,
                  largura == QVariant(58) ? EnumTamanhoBobinaImpressora::bobina58MM : EnumTamanhoBobinaImpressora::bobina80MM)
            << largura.toString().toStdString();
    }
    // Converted twice to show that each call gives a configuration with its own id. With no
    // creation date either, the result stands for a printer to use now, not for a stored row.
    const ImpressoraConfigDto a = cozinha.toImpressoraConfig(), b = cozinha.toImpressoraConfig();
    EXPECT_EQ(a.ipComunicacao, QStringLiteral("127.0.0.1:9100"));
    EXPECT_EQ(a.nomeImpressora, QStringLiteral("Ponto Impressão"));
    EXPECT_EQ(a.tipoComunicacaoImpressora, EnumPrinterType::network);
    EXPECT_EQ(a.configuracao, EnumPrinterMode::desabilitado);
    EXPECT_EQ(a.gavetaDinheiroHabilitado, false);
    EXPECT_EQ(a.impressoraHabilitada, true);
    EXPECT_EQ(a.numeroColunas, 32);
    EXPECT_NE(a.base.id, b.base.id);
    EXPECT_FALSE(a.base.dataHoraCriado);

    // Defaults are checked on an untouched store, since the ponto helper overrides the columns
    // with 32 and sets the printing flag itself.
    const auto novo = PontoImpressaoConfigStoreFactory::novo();
    EXPECT_EQ(novo->tamanhoBobinaImpressora.peek(), EnumTamanhoBobinaImpressora::bobina80MM);
    EXPECT_EQ(novo->numeroColunas.peek(), 48);
    EXPECT_FALSE(novo->impressaoHabilitada.peek());
    EXPECT_FALSE(novo->possuiMonitorKdsVinculado());
    auto lido = PontoImpressaoConfigStoreFactory::fromDto(*pontos->getById(cozinha.base.id));
    lido->setMonitorKdsIdVinculacao(QStringLiteral("kds-1"));
    EXPECT_TRUE(lido->possuiMonitorKdsVinculado());
    // The id survives the way from row to record to store and back, so saving an edited point
    // updates the same row.
    EXPECT_EQ(lido->toDto().base.id, cozinha.base.id);
}

// The steps build on one another: each save or deletion changes which names are taken and which
// points count for the next check.
TEST_F(PontoImpressaoTest, NamesAreUniqueTrimmedAndOnlyEnabledLivePointsCount)
{
    // Saved with printing off, so a row exists and yet no point counts as configured.
    PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), 9100, false);
    EXPECT_FALSE(servico->temPontoImpressaoConfigurado());
    // Returns the error's message, or a null string when the call succeeds. Comparing with
    // QString() therefore means that no application error was raised.
    auto falha = [&](auto&& fn) -> QString {
        try {
            fn();
        } catch (const AppException& e) {
            return e.message();
        }
        return QString();
    };
    // The spaces are trimmed before the comparison, so "  Cozinha " collides with "Cozinha". The
    // existing point has printing off, which shows that disabled points hold on to their names
    // too.
    EXPECT_EQ(falha([&] { ponto(QStringLiteral("  Cozinha "), 9101); }), QStringLiteral("Já existe um ponto de impressão cadastrado com esta descrição."));
    EXPECT_EQ(falha([&] { ponto(QStringLiteral("cozinha"), 9101, false); }), QString()) << "letter case counts";
    // The uniqueness check must leave out the record being saved, or no point could be edited
    // without being renamed.
    EXPECT_EQ(falha([&] { pontos->saveOrUpdate(cozinha); }), QString()) << "saving again under its own name";
    cozinha.monitorKdsIdVinculacao = QStringLiteral("kds");
    pontos->saveOrUpdate(cozinha);
    EXPECT_FALSE(servico->temPontoImpressaoConfigurado()) << "a kitchen display link is no printing";
    pontos->deleteRecord(cozinha);
    EXPECT_EQ(falha([&] { ponto(QStringLiteral("Cozinha"), 9102); }), QString()) << "a deleted point blocks no name";
    EXPECT_TRUE(servico->temPontoImpressaoConfigurado());
    // Two live points remain, the disabled "cozinha" and the new enabled "Cozinha", so exactly one
    // is listed.
    EXPECT_EQ(pontos->getAllPontosImpressaoComImpressaoHabilitada().size(), 1u);
}

// With the centralised base active the cloud must never drop a point local products still use,
// and without a sync service nothing is written at all.
TEST_F(PontoImpressaoTest, CentralisedBaseRefusesBeforeTheCloudHearsOfIt)
{
    // Point and product are saved before the active base is installed. The sync doubles therefore
    // see neither, and the call list is still empty when the refused deletion is checked.
    PontoImpressaoConfigDto bar = ponto(QStringLiteral("Bar"), 9100);
    const ProdutoDto cerveja = produtoNoPonto(QStringLiteral("Cerveja"), bar.base.id);
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    try {
        pontos->deleteRecord(bar);
        ADD_FAILURE() << "deleted while a product uses it";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Há produto(s) utilizando este ponto de impressão."));
    }
    EXPECT_TRUE(sinc->chamadas.isEmpty()) << sinc->chamadas.join(',').toStdString();
    EXPECT_TRUE(pontos->getById(bar.base.id));

    // Unbinding goes as one patch with a null value; the document is sent even when empty.
    ProdutoDto solto = cerveja;
    // Resets the pointer in the copy only; cerveja keeps its own reference to the point.
    solto.pontoImpressao.reset();
    pontos->saveOrUpdateProdutosModificados({solto});
    pontos->saveOrUpdateProdutosModificados({});
    // One document per call: the first holds the single unbinding, the second has no operations
    // because no product was given.
    ASSERT_EQ(sincProdutos->documentos.size(), 2u);
    ASSERT_EQ(sincProdutos->documentos[0].operations.size(), 1u);
    EXPECT_EQ(sincProdutos->documentos[0].operations[0].path, QStringLiteral("IdConfigPontoImpressao"));
    EXPECT_TRUE(sincProdutos->documentos[0].operations[0].value.is_null());
    EXPECT_TRUE(sincProdutos->documentos[1].operations.empty());

    // Same local table and same product service, but a null sync service while the base is still
    // active.
    auto semSinc = std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr, produtos);
    PontoImpressaoConfigDto novo = PontoImpressaoConfigStoreFactory::novo()->toDto();
    novo.descricao = QStringLiteral("Copa");
    novo.servidor = QStringLiteral("10.0.0.9");
    novo.porta = QStringLiteral("9100");
    // The inner block checks the message and rethrows, so that the outer macro can still check the
    // exception type.
    EXPECT_THROW(
        {
            try {
                semSinc->saveOrUpdate(novo);
            } catch (const AppException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("A sincronização dos pontos de impressão com a base centralizada não está disponível."));
                throw;
            }
        },
        AppException);
    // The one row is Bar. The refused Copa left nothing behind, which shows that the refusal comes
    // before the local write.
    EXPECT_EQ(SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM config_ponto_impressao")).toInt(), 1);

    // Locally: one transaction, the binding read back.
    BaseCentralizadaContext::install(nullptr);
    // The product is unbound before the point is deleted, because a point in use was refused
    // above.
    pontos->saveOrUpdateProdutosModificados({solto});
    EXPECT_TRUE(pontos->getProdutosByIdPontoImpressao(*bar.base.id).empty());
    pontos->deleteRecord(bar);
    EXPECT_FALSE(pontos->getById(bar.base.id));
}

// Every enabled point gets its own order whatever another point does; the retry sends only what
// failed, to the address as it reads now.
TEST_F(PontoImpressaoTest, OrdersGoToEveryPointAndTheRetrySendsOnlyTheFailedOnes)
{
    TcpSink cozinhaSink, barSink, copaSink;
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), cozinhaSink.port());
    // Nothing listens on this port, so Bar's connection fails while the other two points can
    // print.
    PontoImpressaoConfigDto bar = ponto(QStringLiteral("Bar"), TcpSink::closedPort());
    const PontoImpressaoConfigDto copa = ponto(QStringLiteral("Copa"), copaSink.port());
    // Shares Copa's sink on purpose: an order wrongly sent to the disabled point would show up
    // there as a second connection.
    const PontoImpressaoConfigDto desligado = ponto(QStringLiteral("Desligado"), copaSink.port(), false);
    // Seven items: two for Cozinha, one each for Bar and Copa, and three that must not print on
    // any point. Agua has no point, Cafe's point is disabled, and Suco names an id that no point
    // has.
    VendaDto v = mesa({item(QStringLiteral("Pizza"), cozinha.base.id), item(QStringLiteral("Lasanha"), cozinha.base.id),
                       item(QStringLiteral("Chopp"), bar.base.id), item(QStringLiteral("Pudim"), copa.base.id),
                       item(QStringLiteral("Agua"), std::nullopt), item(QStringLiteral("Cafe"), desligado.base.id),
                       item(QStringLiteral("Suco"), QStringLiteral("apagado"))});
    // Passed to both calls, it carries what was already printed from the failed run to the retry.
    // A call without it starts over and prints every order again.
    auto progresso = std::make_shared<ImpressoesAutomaticasProgresso>();

    const std::exception_ptr erro = executar(servico->imprimirPedidoAtendimento(v, true, false, progresso));
    try {
        if (erro) std::rethrow_exception(erro);
        ADD_FAILURE() << "the closed port did not fail";
    } catch (const PontoImpressaoException& e) {
        // The exception carries the failed point itself, so the caller can tell which printer to
        // fix and not only that one failed.
        EXPECT_EQ(e.pontoImpressao.base.id, bar.base.id);
        EXPECT_TRUE(e.message().contains(QStringLiteral("IP configurado: \"127.0.0.1:%1\"").arg(*bar.porta))) << e.message().toStdString();
    }
    // The sink may notice the end of a job later than the task does, so the closed connection is
    // awaited before its bytes are read.
    ASSERT_TRUE(cozinhaSink.waitForCloses(1));
    ASSERT_TRUE(copaSink.waitForCloses(1));
    const QString pedidoCozinha = textoDe(cozinhaSink.connections()[0]);
    EXPECT_TRUE(pedidoCozinha.contains(QStringLiteral("Cozinha")));
    EXPECT_TRUE(pedidoCozinha.contains(QStringLiteral("1UN Pizza")) && pedidoCozinha.contains(QStringLiteral("1UN Lasanha")));
    EXPECT_FALSE(pedidoCozinha.contains(QStringLiteral("Chopp")));
    // The 4 is the table's identifier, 001 the device and 57 the sale code set in mesa.
    EXPECT_TRUE(pedidoCozinha.contains(QStringLiteral("MESA 4 - VENDA 001.57")));
    const QString pedidoCopa = textoDe(copaSink.connections()[0]);
    EXPECT_TRUE(pedidoCopa.contains(QStringLiteral("1UN Pudim")));
    for (const QString& nenhum : {QStringLiteral("Agua"), QStringLiteral("Cafe"), QStringLiteral("Suco")})
        EXPECT_FALSE(pedidoCozinha.contains(nenhum) || pedidoCopa.contains(nenhum)) << nenhum.toStdString();

    // The bar's address corrected meanwhile; the retry prints its order only.
    bar.porta = QString::number(barSink.port());
    // The sale is left as it was and still names Bar by id. The new port can reach the retry only
    // through the saved row.
    pontos->saveOrUpdate(bar);
    EXPECT_EQ(executar(servico->imprimirPedidoAtendimento(v, true, false, progresso)), nullptr);
    ASSERT_TRUE(barSink.waitForCloses(1));
    EXPECT_TRUE(textoDe(barSink.connections()[0]).contains(QStringLiteral("1UN Chopp")));
    // Gives a stray late connection time to arrive, as the counts below would otherwise pass too
    // early.
    settle();
    EXPECT_EQ(cozinhaSink.connectionCount(), 1);
    EXPECT_EQ(copaSink.connectionCount(), 1);
    EXPECT_EQ(barSink.connectionCount(), 1);

    // Without points the one order goes to the main printer, all items in it.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE config_ponto_impressao SET impressao_habilitada = 0"));
    // With all points off and no main printer saved yet, there is nowhere to send the order.
    EXPECT_EQ(mensagem(executar(servico->imprimirPedidoAtendimento(v, true))), QStringLiteral("Impressora não configurada."));
    TcpSink principal;
    impressoraPrincipal(principal.port());
    EXPECT_EQ(executar(servico->imprimirPedidoAtendimento(v, true)), nullptr);
    ASSERT_TRUE(principal.waitForCloses(1));
    // Agua belongs to no point and was left out before; it prints now because routing no longer
    // applies.
    EXPECT_TRUE(textoDe(principal.connections()[0]).contains(QStringLiteral("1UN Agua")));
    // A printer is configured by now, so the error comes from the empty sale alone.
    EXPECT_EQ(mensagem(executar(servico->imprimirPedidoAtendimento(mesa({}), true))), QStringLiteral("Nenhum item encontrado para impressão."));
}

// The stuck point owns the first item of the sale. If orders were sent one after another, it would
// delay both of the others.
TEST_F(PontoImpressaoTest, APrinterThatNeverAnswersDoesNotHoldTheOthers)
{
    // The limits work together: the stuck point is given 3000 ms, and the others must finish
    // within waits of 2500 ms. Raising those waits past the limit would let a sequential
    // implementation pass.
    TempoLimiteCurto limite(std::chrono::milliseconds(3000));
    TcpSink parada(TcpSink::Modo::naoAceita), a, b;
    const PontoImpressaoConfigDto pParada = ponto(QStringLiteral("Parada"), parada.port());
    const PontoImpressaoConfigDto pa = ponto(QStringLiteral("A"), a.port());
    const PontoImpressaoConfigDto pb = ponto(QStringLiteral("B"), b.port());
    VendaDto v = mesa({item(QStringLiteral("X"), pParada.base.id), item(QStringLiteral("Y"), pa.base.id), item(QStringLiteral("Z"), pb.base.id)});
    // Started without waiting for its end, since the test has to look at the task while one point
    // is still pending.
    auto out = startTask(servico->imprimirPedidoAtendimento(v, true));
    ASSERT_TRUE(a.waitForCloses(1, std::chrono::milliseconds(2500)));
    ASSERT_TRUE(b.waitForCloses(1, std::chrono::milliseconds(2500)));
    EXPECT_FALSE(out->done) << "the stuck point is still being tried";
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 15000));
    try {
        if (out->error) std::rethrow_exception(out->error);
        ADD_FAILURE();
    } catch (const PontoImpressaoException& e) {
        EXPECT_EQ(e.pontoImpressao.descricao, QStringLiteral("Parada"));
    }
}

// Checks the forecast that says whether finishing a sale will print anything. It must agree with
// what is really printed, so it is tried over the receipt settings, the kind of sale and its
// payments.
TEST_F(PontoImpressaoTest, TheOrderCheckAndTheForecastFollowTheirRows)
{
    TcpSink sink;
    impressoraPrincipal(sink.port());
    // The base for the cases: a finished counter sale. Each case works on its own copy, so changes
    // do not leak into the next one.
    VendaDto finalizada = mesa({item(QStringLiteral("Pizza"), std::nullopt)});
    finalizada.tipoVenda = EnumTipoVenda::negociacao;
    finalizada.dataHoraFinalizada = QDateTime::currentDateTime();
    ConfigComprovantesDto cfg = config->getConfig();
    // Saves a configuration with the seven listed receipts off, then lets the case switch on its
    // own. An expected true can thus be traced to one setting.
    auto com = [&](auto&& muda) {
        ConfigComprovantesDto c = ConfigComprovantesFactory::newDto();
        // Keeping the saved record's identity makes each case overwrite the same row. It is read
        // again after saving so that the next case starts from the current one.
        c.base = cfg.base;
        c.habilitadoVenda = c.habilitadoNFCe = c.habilitadoCarnePagamento = c.habilitadoRecebimento = c.habilitadoPix =
            c.habilitadoTransacaoPOS = c.habilitadoPedidoAtendimento = false;
        muda(c);
        config->saveOrUpdate(c);
        cfg = config->getConfig();
    };
    VendaFormaPagamentoDto pix;
    pix.formaPagamento = EnumFormaPagamento::pix;
    VendaFormaPagamentoDto crediario;
    crediario.formaPagamento = EnumFormaPagamento::crediario;
    // One row of the table: a change to the settings, a change to the sale, the NF-e settings,
    // whether a note is to be issued, and the expected forecast.
    struct Caso {
        const char* nome;
        std::function<void(ConfigComprovantesDto&)> cfg;
        std::function<void(VendaDto&)> venda;
        std::optional<NfeConfigImpressao> nfe;
        bool emitir;
        bool esperado;
    };
    // The only difference between the first two receipt cases. With it the non-fiscal receipt is
    // no longer expected, so true becomes false.
    const NfeConfigImpressao nfc{true, false};
    const Caso casos[] = {
        {"all off", [](auto&) {}, [](VendaDto&) {}, std::nullopt, false, false},
        {"receipt", [](auto& c) { c.habilitadoVenda = true; }, [](VendaDto&) {}, std::nullopt, false, true},
        {"receipt, NFC-e on", [](auto& c) { c.habilitadoVenda = true; }, [](VendaDto&) {}, nfc, false, false},
        {"receipt, not finished", [](auto& c) { c.habilitadoVenda = true; }, [](VendaDto& v) { v.dataHoraFinalizada.reset(); }, std::nullopt, false, false},
        {"DANFE", [](auto& c) { c.habilitadoNFCe = true; }, [](VendaDto&) {}, nfc, true, true},
        {"DANFE of an open delivery", [](auto& c) { c.habilitadoNFCe = true; },
         [](VendaDto& v) {
             v.tipoVenda = EnumTipoVenda::delivery;
             // Differs from the DANFE case above only in being a delivery in preparation. That
             // alone turns the forecast to false, although a note is to be issued.
             v.delivery = VendaDelivery{};
             v.delivery->status = EnumDeliveryPedidoStatus::emPreparo;
         },
         nfc, true, false},
        {"booklet", [](auto& c) { c.habilitadoCarnePagamento = true; }, [&](VendaDto& v) { v.pagamento.formasPagamento = {crediario}; }, std::nullopt, false, true},
        {"new PIX", [](auto& c) { c.habilitadoPix = true; }, [&](VendaDto& v) { v.pagamento.formasPagamento = {pix}; }, std::nullopt, false, true},
        {"PIX saved before", [](auto& c) { c.habilitadoPix = true; },
         [&](VendaDto& v) {
             v.pagamento.formasPagamento = {pix};
             // A PIX payment counts as new while it has no creation date. Setting one makes it a
             // payment saved earlier, which must not print again.
             v.pagamento.formasPagamento[0].base.dataHoraCriado = QDateTime::currentDateTime();
         },
         std::nullopt, false, false},
        {"counter sale order", [](auto& c) { c.habilitadoPedidoAtendimento = true; }, [](VendaDto&) {}, std::nullopt, false, false},
        {"attendance order", [](auto& c) { c.habilitadoPedidoAtendimento = true; }, [](VendaDto& v) { v.tipoVenda = EnumTipoVenda::atendimento; }, std::nullopt, false, true},
        {"closing of attendances", [](auto& c) { c.habilitadoPedidoAtendimento = true; },
         [](VendaDto& v) {
             v.tipoVenda = EnumTipoVenda::atendimento;
             // The same attendance without this flag expects an order; closing attendances must
             // not send their items to the kitchen once more.
             v.finalizacaoAtendimentos = true;
         },
         std::nullopt, false, false},
        {"open delivery order", [](auto& c) { c.habilitadoPedidoAtendimento = true; },
         [](VendaDto& v) {
             v.tipoVenda = EnumTipoVenda::delivery;
             v.delivery = VendaDelivery{};
             // An open delivery prints its order.
             v.delivery->status = EnumDeliveryPedidoStatus::aberto;
         },
         std::nullopt, false, true},
    };
    for (const Caso& caso : casos) {
        com(caso.cfg);
        VendaDto v = finalizada;
        caso.venda(v);
        // The same sale is passed as the sale and as the order, since these cases do not tell the
        // two apart.
        EXPECT_EQ(servico->temImpressoesAutomaticas(EnumModelo::NFCe, caso.nfe, caso.emitir, v, v), caso.esperado) << caso.nome;
    }

    // With points, an attendance whose items belong to none of them has no order to print.
    com([](auto& c) { c.habilitadoPedidoAtendimento = true; });
    // From here on an enabled point exists, so the answer depends on where the items belong.
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), sink.port());
    VendaDto atendimento = mesa({item(QStringLiteral("Agua"), std::nullopt)});
    EXPECT_FALSE(servico->temImpressaoAutomaticaDoPedidoParaRealizar(true, atendimento));
    atendimento.vendaItens.append(item(QStringLiteral("Pizza"), cozinha.base.id));
    EXPECT_TRUE(servico->temImpressaoAutomaticaDoPedidoParaRealizar(true, atendimento));
    // The same sale that gave true gives false once the first argument is false.
    EXPECT_FALSE(servico->temImpressaoAutomaticaDoPedidoParaRealizar(false, atendimento));
    impressoraPrincipal(sink.port(), false);
    EXPECT_TRUE(servico->temImpressaoAutomaticaDoPedidoParaRealizar(true, atendimento)) << "a point is a printer";
}

// The finishing's seam: the receipts in their order; a retry after a failure resumes.
TEST_F(PontoImpressaoTest, AutomaticReceiptsPrintInOrderAndTheRetryResumes)
{
    // The main printer works from the start while the kitchen is unreachable, so the failure falls
    // on the last receipt, after three have been printed.
    TcpSink principal, cozinhaSink;
    impressoraPrincipal(principal.port());
    PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), TcpSink::closedPort());
    ConfigComprovantesDto c = config->getConfig();
    c.habilitadoNumeroAtendimento = true;
    c.habilitadoPedidoAtendimento = true;
    config->saveOrUpdate(c);
    auto notas = std::make_shared<NotasFixas>();
    auto nfe = std::make_shared<NfeFixa>();
    // No progress object is passed in, so the retry depends on what was kept from the failed run.
    // That is why one object serves all the calls.
    PdvComprovantesAutomaticos automaticos(servico, notas, nfe);

    VendaDto pedido = mesa({item(QStringLiteral("Pizza"), cozinha.base.id)});
    pedido.numeroAtendimento = 12;
    // The order has no sale code while the sale gets 57 below. Finding 57 on the printed order
    // shows that it was taken from the sale.
    pedido.codigoVenda.reset();
    VendaFormaPagamentoDto pix;
    pix.formaPagamento = EnumFormaPagamento::pix;
    pix.valor = pix.valorVenda = 10;
    pedido.pagamento.formasPagamento = {pix};
    // Copied after the attendance number and the payment are set, so the sale carries both. The
    // PIX has no creation date and so counts as new.
    VendaDto venda = pedido;
    venda.codigoVenda = 57;
    venda.dataHoraFinalizada = QDateTime::currentDateTime();
    EXPECT_TRUE(automaticos.temImpressoesAutomaticas(EnumModelo::NFCe, false, venda));

    // The sale receipt, the attendance number, PIX, then the order, which fails at the kitchen.
    const std::exception_ptr erro = executar(automaticos.impressoesAutomaticas(std::nullopt, {}, venda, pedido));
    EXPECT_TRUE(mensagem(erro).contains(QStringLiteral("IP configurado"))) << mensagem(erro).toStdString();
    // Each receipt is a connection of its own, so their position in the list below is the order of
    // printing.
    ASSERT_TRUE(principal.waitForCloses(3));
    EXPECT_TRUE(textoDe(principal.connections()[0]).contains(QStringLiteral("NAO E DOCUMENTO FISCAL")));
    EXPECT_TRUE(textoDe(principal.connections()[1]).contains(QStringLiteral("NRO. ATENDIMENTO")));
    EXPECT_TRUE(textoDe(principal.connections()[2]).contains(QStringLiteral("PIX")));

    cozinha.porta = QString::number(cozinhaSink.port());
    pontos->saveOrUpdate(cozinha);
    // Same sale and same order as in the failed run. The three finished receipts must be skipped
    // and only the order sent, to the port just saved.
    EXPECT_EQ(executar(automaticos.impressoesAutomaticas(std::nullopt, {}, venda, pedido)), nullptr);
    ASSERT_TRUE(cozinhaSink.waitForCloses(1));
    EXPECT_TRUE(textoDe(cozinhaSink.connections()[0]).contains(QStringLiteral("VENDA 001.57"))) << "the order takes the sale's code";
    settle();
    EXPECT_EQ(principal.connectionCount(), 3) << "nothing printed twice";
    EXPECT_EQ(cozinhaSink.connectionCount(), 1);

    // A sale with a note id: the note must be the sale's.
    venda.base.id = QStringLiteral("v2");
    venda.idNotaFiscal = QStringLiteral("n1");
    // The double holds no note with id n1, so the lookup comes back empty and the run stops with
    // an error.
    EXPECT_EQ(mensagem(executar(automaticos.impressoesAutomaticas(std::nullopt, {}, venda, pedido))), QStringLiteral("Nota fiscal não carregada."));
    // Goes to the service directly, past the lookup, with a blank note whose id is not n1.
    EXPECT_EQ(mensagem(executar(servico->impressoesAutomaticas(std::nullopt, NotaFiscalDto{}, {}, venda, pedido))),
              QStringLiteral("Nota fiscal carregada não é a mesma da venda."));

    // A counter sale with NFC-e switched on in the NF-e settings prints no non-fiscal receipt.
    VendaDto balcao = venda;
    balcao.base.id = QStringLiteral("v3");
    balcao.idNotaFiscal.reset();
    balcao.tipoVenda = EnumTipoVenda::negociacao;
    balcao.numeroAtendimento.reset();
    balcao.pagamento.formasPagamento.clear();
    nfe->config = NfeConfigImpressao{true, false};
    // This run must succeed and still print nothing. The next one differs only in the cleared
    // settings and prints the receipt.
    EXPECT_EQ(executar(automaticos.impressoesAutomaticas(std::nullopt, {}, balcao, balcao)), nullptr);
    nfe->config.reset();
    EXPECT_EQ(executar(automaticos.impressoesAutomaticas(std::nullopt, {}, balcao, balcao)), nullptr);
    ASSERT_TRUE(principal.waitForCloses(4));
    // Three jobs from the first sale plus one from the second counter run. A receipt printed while
    // NFC-e was on would have made it five.
    EXPECT_EQ(principal.connectionCount(), 4);
    EXPECT_TRUE(textoDe(principal.connections()[3]).contains(QStringLiteral("NAO E DOCUMENTO FISCAL")));
}

// The point has printing off and no main printer is saved, yet the test order goes out: a point
// can be tried before it is enabled.
TEST_F(PontoImpressaoTest, TestOrderPrintsOnThePointWhateverTheMainPrinterSays)
{
    TcpSink sink;
    const PontoImpressaoConfigDto bar = ponto(QStringLiteral("Bar"), sink.port(), false);
    EXPECT_EQ(executar(servico->imprimirTestePontoImpressao(true, bar)), nullptr);
    ASSERT_TRUE(sink.waitForCloses(1));
    const QString texto = textoDe(sink.connections()[0]);
    EXPECT_TRUE(texto.contains(QStringLiteral("Produto para teste"))) << texto.toStdString();
    // The test order carries device 1 and sale code 1, hence 001.1.
    EXPECT_TRUE(texto.contains(QStringLiteral("ATENDIMENTO - VENDA 001.1"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Bar")));
}

// The finishing's print step when a point fails, and its retry; the printer error dialog of a
// point's failure. Both looked at on a small and a wide window.
TEST_F(PontoImpressaoTest, PrintStepAndErrorDialogOfAFailedPoint)
{
    TcpSink cozinhaSink, barSink;
    const PontoImpressaoConfigDto cozinha = ponto(QStringLiteral("Cozinha"), cozinhaSink.port());
    PontoImpressaoConfigDto bar = ponto(QStringLiteral("Bar"), TcpSink::closedPort());
    const VendaDto v = mesa({item(QStringLiteral("Pizza"), cozinha.base.id), item(QStringLiteral("Chopp"), bar.base.id)});
    // Each window size repeats the whole story: Bar fails, is corrected, prints on the retry, and
    // is set back to a closed port for the error dialog and the next size.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        settle();
        const QString sufixo = QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        // Created outside the step's function, so its first run and its retry share it and Cozinha
        // is not printed again. A new one per size lets the second round start from nothing.
        auto progresso = std::make_shared<ImpressoesAutomaticasProgresso>();
        auto servicoLocal = servico;
        // The function runs again on each retry, so it holds its own copies of the service
        // pointer, the sale and the progress.
        auto passo = std::make_shared<StepImpressora>([servicoLocal, v, progresso]() {
            return servicoLocal->imprimirPedidoAtendimento(v, true, false, progresso);
        });
        // Left running while the test works the dialog; the task ends only after the close button
        // is pressed.
        auto passos = startTask(StepperLoadingDialog::show(&host, {passo}, {}, false));
        ASSERT_TRUE(waitUntil([&] { return passo->statusError(); }, 10000));
        auto* d = qobject_cast<StepperLoadingDialog*>(top());
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->errorShown(0).contains(QStringLiteral("IP configurado"))) << d->errorShown(0).toStdString();
        // The condition never holds, so this is a plain pause of 350 ms that lets the dialog
        // settle before the picture is taken. The result is ignored on purpose.
        waitUntil([] { return false; }, 350);
        shot(&host, QStringLiteral("ponto_passo_falha") + sufixo);
        bar.porta = QString::number(barSink.port());
        pontos->saveOrUpdate(bar);
        findIn<QPushButton>(d, QStringLiteral("btn tentar novamente"))->click();
        ASSERT_TRUE(waitUntil([&] { return passo->statusSuccess(); }, 10000));
        waitUntil([] { return false; }, 350);
        shot(&host, QStringLiteral("ponto_passo_tentar_novamente") + sufixo);
        findIn<QPushButton>(d, QStringLiteral("btn fechar step"))->click();
        ASSERT_TRUE(waitUntil([&] { return passos->done; }));
        // Bar must fail again for the error dialog below and at the start of the next size.
        bar.porta = QString::number(TcpSink::closedPort());
        pontos->saveOrUpdate(bar);

        // Without a progress object the order is sent to both points, so Cozinha prints again
        // here. That is why only Bar's connections are counted at the end.
        std::exception_ptr erro = executar(servico->imprimirPedidoAtendimento(v, true));
        ASSERT_TRUE(erro);
        // The retry action does nothing, since only the dialog's look and buttons are tested here.
        auto dialogo = startTask(PrinterErrorDialog::show(&host, erro, []() -> QCoro::Task<void> { co_return; }));
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        QStringList botoes;
        for (auto* b : top()->findChildren<QPushButton*>())
            if (b->isVisible()) botoes << b->text();
        EXPECT_TRUE(botoes.contains(QStringLiteral("TENTAR NOVAMENTE"))) << botoes.join(',').toStdString();
        waitUntil([] { return false; }, 350);
        shot(&host, QStringLiteral("ponto_erro_dialogo") + sufixo);
        // CONTINUAR leaves the dialog without retrying, which lets its task finish.
        for (auto* b : top()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("CONTINUAR")) b->click();
        ASSERT_TRUE(waitUntil([&] { return dialogo->done; }));
    }
    // Two sizes with one successful retry each. The failed attempts went to a closed port and
    // never reached this sink.
    EXPECT_EQ(barSink.connectionCount(), 2) << "one order per retry, nothing twice";
}
