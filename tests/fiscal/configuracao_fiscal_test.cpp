/*
 * Checks the outgoing tax settings below the screen: the seeded row and its reading, the database
 * trigger, saving with and without the central base, the JSON contract, the editing store and the
 * fixed CFOP table. Codes travel as text in the table and in JSON, but in memory a record points
 * at an entry of a fixed list, so reading a code also validates it. Failures arrive as
 * AppException, and the tests compare their exact messages. Tests on FiscalFixture work on the
 * seeded config_fiscal row, whereas the CFOP test needs no database.
 */
#include "fiscal_fixture.h"
#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_cfop_dto.h"
#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"
#include "modules/administrativo/fiscal/stores/configuracao_fiscal_store.h"
#include "modules/app_config/app_config_service.h"
#include "modules/app_config/configuration_manager.h"

namespace {

class FakeSinc : public IConfiguracaoFiscalSincService {
public:
    std::vector<QString> chamadas;
    ConfiguracaoFiscalDto post(const ConfiguracaoFiscalDto& r) override { return responder(QStringLiteral("post"), r); }
    ConfiguracaoFiscalDto put(const ConfiguracaoFiscalDto& r) override { return responder(QStringLiteral("put"), r); }

private:
    // The base answers with its own rounding of the rate: what it returns is what is stored.
    ConfiguracaoFiscalDto responder(const QString& verbo, ConfiguracaoFiscalDto r)
    {
        chamadas.push_back(verbo);
        // A null rate stays null, so the shift applies only to records that carry one.
        if (r.pAliqEfetIcms) r.pAliqEfetIcms = *r.pAliqEfetIcms + 0.5;
        return r;
    }
};

class ConfiguracaoFiscalTest : public FiscalFixture {
protected:
    std::shared_ptr<ConfiguracaoFiscalRepositoryLocal> repo = std::make_shared<ConfiguracaoFiscalRepositoryLocal>();

    // Saves the seeded row with that CSOSN; the refusal's message, empty when it went through.
    QString salvarComo(const QString& csosn, std::optional<double> aliquota = std::nullopt)
    {
        // Built without a sync client, so the save goes to the local database and meets the
        // trigger there.
        ConfiguracaoFiscalService service(repo);
        // Works on a copy of the stored row, so the fields not set below are saved back as they
        // were.
        auto row = *service.getFirst();
        row.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(csosn);
        // Omitting the argument writes null over any stored rate.
        row.pAliqEfetIcms = aliquota;
        try {
            service.saveOrUpdate(row);
        } catch (const AppException& e) {
            // Only AppException is turned into text; another exception type would escape and fail
            // the test.
            return e.message();
        }
        return {};
    }
};

}  // namespace

TEST_F(ConfiguracaoFiscalTest, ANewDatabaseHoldsTheDefaultRowReadBackAsListEntries)
{
    const auto rows = db().query(QStringLiteral("SELECT * FROM config_fiscal"));
    ASSERT_EQ(rows.size(), 1u);
    const auto c = repo->getFirst();
    ASSERT_TRUE(c);
    // Compares addresses, not codes: the repository must hand back the very list entry that
    // getByCodigo refers to, not an equal copy.
    EXPECT_EQ(c->sitTribIcms, &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")));
    EXPECT_EQ(c->sitTribPisCofins, &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99")));
    EXPECT_FALSE(c->pRedBcEfetIcms);
    EXPECT_FALSE(c->pAliqEfetIcms);
    EXPECT_TRUE(c->base.dataHoraCriado);
    EXPECT_EQ(SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102")).display(),
              QStringLiteral("102 - Tributada pelo Simples Nacional sem permissão de crédito"));

    // The configuration manager reads the same row.
    ConfigurationManager config(std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                               std::make_shared<AppConfigDefaultUfRepositoryLocal>()));
    ASSERT_TRUE(config.configFiscal());
    EXPECT_EQ(config.configFiscal()->base.id, c->base.id);
}

// A code missing from its list makes the whole read throw, with a message that depends on the
// column, instead of yielding a record with an empty selection.
TEST_F(ConfiguracaoFiscalTest, AStoredCodeOutsideItsListFailsTheRead)
{
    const struct {
        const char* coluna;
        const char* codigo;
        const char* mensagem;
    } casos[] = {{"cst_icms", "101", "Situação tributária de ICMS não encontrada"},
                 {"cst_pis_cofins", "49", "Situação tributária não encontrada"}};
    for (const auto& caso : casos) {
        // Both columns are put back to good codes on each round. Otherwise the 101 left by the
        // first case would still be there in the second, and its ICMS message could hide the one
        // for cst_pis_cofins.
        db().execute(QStringLiteral("UPDATE config_fiscal SET cst_icms = '102', cst_pis_cofins = '99'"));
        // A bound parameter can carry a value but not a column name, so the column is spliced into
        // the text and the code is bound.
        db().execute(QStringLiteral("UPDATE config_fiscal SET %1 = ?").arg(QLatin1String(caso.coluna)), {QString::fromLatin1(caso.codigo)});
        try {
            repo->getFirst();
            // Reached only when the read did not throw.
            ADD_FAILURE() << caso.coluna;
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem)) << caso.coluna;
        }
    }
}

// The trigger refuses every save as "500" while a live own-production product uses the
// defaults; the row keeps its values.
TEST_F(ConfiguracaoFiscalTest, TheTriggerRefuses500OnlyForALiveOwnProductionProductOnTheDefaults)
{
    const struct {
        const char* caso;
        bool producaoPropria;
        bool deletado;
        // Null leaves the product without a CSOSN of its own, so it falls under the defaults.
        const char* cstProprio;
        bool recusa;
    } casos[] = {
        {"own production on the defaults", true, false, nullptr, true},
        {"deleted own production", true, true, nullptr, false},
        {"own production with its own CSOSN", true, false, "102", false},
        {"not own production", false, false, nullptr, false},
    };
    int codigo = 1;
    for (const auto& c : casos) {
        db().execute(QStringLiteral("DELETE FROM produto"));
        // Resetting to 102 with a null rate gives a known state that differs from the 500 and 3.0
        // about to be saved, which is how the checks below tell a refused save from an accepted
        // one.
        db().execute(QStringLiteral("UPDATE config_fiscal SET cst_icms = '102', p_aliq_efet_icms = NULL"));
        produto(codigo++, c.producaoPropria, c.deletado, c.cstProprio ? QVariant(QString::fromLatin1(c.cstProprio)) : QVariant());
        const QString msg = salvarComo(QStringLiteral("500"), 3.0);
        EXPECT_EQ(msg, c.recusa ? kMensagemTrigger : QString()) << c.caso;
        const auto row = repo->getFirst();
        EXPECT_EQ(row->sitTribIcms->codigo, c.recusa ? QStringLiteral("102") : QStringLiteral("500")) << c.caso;
        // The rate shows that a refusal drops the whole update: it is still null after one, and
        // 3.0 after an accepted save.
        EXPECT_EQ(row->pAliqEfetIcms, c.recusa ? std::nullopt : std::optional<double>(3.0)) << c.caso;
        // Any other CSOSN never fires it.
        EXPECT_EQ(salvarComo(QStringLiteral("900")), QString()) << c.caso;
    }
    // Already "500", only the rate changing: still refused.
    db().execute(QStringLiteral("DELETE FROM produto"));
    // With no product left, 500 and a rate of 1.0 are accepted. The product is added afterwards,
    // so the next save changes nothing but the rate, 1.0 to 2.0, and must still be refused,
    // leaving 1.0 stored.
    EXPECT_EQ(salvarComo(QStringLiteral("500"), 1.0), QString());
    produto(99, true, false);
    EXPECT_EQ(salvarComo(QStringLiteral("500"), 2.0), kMensagemTrigger);
    EXPECT_EQ(repo->getFirst()->pAliqEfetIcms, 1.0);
}

// With the base active the service needs a sync client. The first half shows that without one the
// save throws and the row keeps 500; the second half shows that the base's reply is what gets
// saved.
TEST_F(ConfiguracaoFiscalTest, WithTheBaseActiveTheRowGoesThereFirstAndWithoutItsClientNothingIsWritten)
{
    BaseCentralizadaContext::install(std::make_shared<Ativa>());
    ConfiguracaoFiscalService semSinc(repo);
    auto row = *semSinc.getFirst();
    row.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102"));
    EXPECT_THROW(semSinc.saveOrUpdate(row), AppException);
    EXPECT_EQ(repo->getFirst()->sitTribIcms->codigo, QStringLiteral("500"));

    auto sinc = std::make_shared<FakeSinc>();
    ConfiguracaoFiscalService service(repo, sinc);
    // Read again so that the failed attempt's 102 is not carried into this save.
    row = *service.getFirst();
    row.pAliqEfetIcms = 1.0;
    const auto salvo = service.saveOrUpdate(row);
    // A row that came from the table goes out as put, while the fresh record further down goes out
    // as post.
    ASSERT_EQ(sinc->chamadas, std::vector<QString>{QStringLiteral("put")});
    EXPECT_EQ(salvo.pAliqEfetIcms, 1.5);
    // Finding 1.5 here, not the 1.0 that was sent, proves that the call came before the local
    // write and that its answer was stored.
    EXPECT_EQ(repo->getFirst()->pAliqEfetIcms, 1.5);

    ConfiguracaoFiscalDto novo;
    novo.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102"));
    novo.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("01"));
    service.saveOrUpdate(novo);
    EXPECT_EQ(sinc->chamadas.back(), QStringLiteral("post"));
}

// Pins the wire format exactly, including key order, then reads it back. Unset values are written
// as explicit nulls, percentages as numbers and tax codes as strings, and the codes must resolve
// to the same list entries on return.
TEST_F(ConfiguracaoFiscalTest, TheContractCarriesTheCodesUnderItsKeysAndReadsThemBackThroughTheLists)
{
    ConfiguracaoFiscalContract c;
    c.idDispositivo = QStringLiteral("d1");
    c.record.base.id = QStringLiteral("f1");
    c.record.base.dataHoraCriado = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    c.record.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500"));
    c.record.pRedBcEfetIcms = 12.5;
    c.record.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("07"));
    const QByteArray json = c.toJson();
    EXPECT_EQ(json, QByteArray(R"({"id":"f1","dataHoraCriado":"2026-01-02T10:00:00.000","dataHoraDeletado":null,)"
                               R"("idDispositivo":"d1","cstIcms":"500","pRedBcEfetIcms":12.5,"pAliqEfetIcms":null,"cstPisCofins":"07"})"));
    const auto lido = ConfiguracaoFiscalContract::fromJson(json);
    EXPECT_EQ(lido.record.base.id, QStringLiteral("f1"));
    EXPECT_EQ(lido.record.base.dataHoraCriado, c.record.base.dataHoraCriado);
    EXPECT_EQ(lido.record.sitTribIcms, c.record.sitTribIcms);
    EXPECT_EQ(lido.record.pRedBcEfetIcms, 12.5);
    EXPECT_FALSE(lido.record.pAliqEfetIcms);
    EXPECT_EQ(lido.record.sitTribPisCofins, c.record.sitTribPisCofins);
    EXPECT_EQ(lido.idDispositivo, QStringLiteral("d1"));

    // A code that is unknown, absent or null gives the message of its own list. A missing
    // idDispositivo, a rate sent as text, a non-object document and text that is not JSON give the
    // general message.
    const struct {
        const char* json;
        const char* mensagem;
    } ruins[] = {{R"({"idDispositivo": "d1", "cstIcms": "101", "cstPisCofins": "01"})", "Situação tributária de ICMS não encontrada"},
                 {R"({"idDispositivo": "d1", "cstIcms": "102", "cstPisCofins": "50"})", "Situação tributária não encontrada"},
                 {R"({"idDispositivo": "d1", "cstPisCofins": "01"})", "Situação tributária de ICMS não encontrada"},
                 {R"({"idDispositivo": "d1", "cstIcms": "102", "cstPisCofins": null})", "Situação tributária não encontrada"},
                 {R"({"cstIcms": "102", "cstPisCofins": "01"})", "Configuração fiscal inválida."},
                 {R"({"idDispositivo": "d1", "cstIcms": "500", "pAliqEfetIcms": 3, "cstPisCofins": "01"})", "Configuração fiscal inválida."},
                 {R"({"pAliqEfetIcms": "3"})", "Configuração fiscal inválida."},
                 {R"([1])", "Configuração fiscal inválida."},
                 {"nada", "Configuração fiscal inválida."}};
    for (const auto& r : ruins) {
        try {
            ConfiguracaoFiscalContract::fromJson(r.json);
            ADD_FAILURE() << r.json;
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.mensagem)) << r.json;
        }
    }
}

TEST_F(ConfiguracaoFiscalTest, TheStoreFactoryKeepsNoneAndCopiesTheRecord)
{
    EXPECT_EQ(ConfiguracaoFiscalStoreFactory::fromDto(std::nullopt), nullptr);
    const auto novo = ConfiguracaoFiscalStoreFactory::novo();
    // A new store already has an id but no creation date, and the id must survive toDto().
    EXPECT_TRUE(novo->base.id);
    EXPECT_FALSE(novo->base.dataHoraCriado);
    EXPECT_EQ(novo->sitTribIcms.peek(), nullptr);
    EXPECT_FALSE(novo->pRedBcEfetIcms.peek());
    EXPECT_EQ(novo->toDto().base.id, novo->base.id);

    const auto row = *repo->getFirst();
    const auto store = ConfiguracaoFiscalStoreFactory::fromDto(row);
    // Changes one field so the checks below can show that the edit reaches the DTO while the rest
    // is copied from the row.
    store->setPAliqEfetIcms(4.0);
    const auto dto = store->toDto();
    EXPECT_EQ(dto.base.id, row.base.id);
    EXPECT_EQ(dto.base.dataHoraCriado, row.base.dataHoraCriado);
    EXPECT_EQ(dto.sitTribIcms, row.sitTribIcms);
    EXPECT_EQ(dto.sitTribPisCofins, row.sitTribPisCofins);
    EXPECT_EQ(dto.pAliqEfetIcms, 4.0);
}

// Nine kinds are tried against a table of eight entries: own production under substitution has no
// CFOP, so asking for it must throw. For the others the lookup has to agree both ways, for example
// normal sale to 5102 and 5102 back to normal sale.
TEST(ConfiguracaoFiscalCfopTest, TheTableAnswersByKindAndByCodeWithItsMessages)
{
    using T = EnumTipoCfop;
    ASSERT_EQ(ConfiguracaoFiscalCfopDto::lista().size(), 8u);
    const struct {
        T tipo;
        // Three kinds have an empty description even though they have an entry in the table.
        const char* descricao;
        int cfop;  // 0: none in the table
    } casos[] = {
        {T::VendaCompraNormal, "Venda/Compra normal", 5102},
        {T::VendaCompraSubstituicao, "Venda/Compra substituição", 5405},
        {T::VendaCompraRecebidaConsignacao, "Venda/Compra recebida em consignação", 5115},
        {T::VendaCompraProducaoPropriaNormal, "Venda/Compra produção própria normal", 5101},
        {T::VendaCompraProducaoPropriaSubstituicao, "Venda/Compra produção própria substituição", 0},
        {T::VendaCompraCombustivel, "Venda/Compra combustível", 5656},
        {T::VendaCompraCombustivelOutraUF, "", 5667},
        {T::VendaCompraNormalForaDoEstabelecimento, "", 5104},
        {T::VendaCompraProducaoPropriaNormalForaDoEstabelecimento, "", 5103},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EnumTipoCfopHelper::getDescription(c.tipo), QString::fromUtf8(c.descricao));
        if (c.cfop) {
            EXPECT_EQ(ConfiguracaoFiscalCfopDto::getByTipo(c.tipo).codigo, c.cfop);
            EXPECT_EQ(ConfiguracaoFiscalCfopDto::getByCodigo(c.cfop).tipo, c.tipo);
            // Only the case with cfop 0 goes past this point, which is why the message expected
            // below can name one fixed kind.
            continue;
        }
        try {
            ConfiguracaoFiscalCfopDto::getByTipo(c.tipo);
            ADD_FAILURE();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Nenhuma configuração de CFOP encontrada para o tipo Venda/Compra produção própria substituição."));
        }
    }
    try {
        ConfiguracaoFiscalCfopDto::getByCodigo(5403);
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhuma configuração de CFOP encontrada para o código 5403."));
    }
    // The text form keeps the type name in front of the enumerator, separated by a dot.
    EXPECT_EQ(EnumTipoCfopHelper::toString(T::VendaCompraCombustivelOutraUF), QStringLiteral("EnumTipoCfop.VendaCompraCombustivelOutraUF"));
}
