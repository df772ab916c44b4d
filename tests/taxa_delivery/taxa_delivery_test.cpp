// The delivery fees' record, table, store and service over a real SQLite file.
#include "mesas_config_fixture.h"

#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "modules/integracoes/delivery/submodules/taxa/stores/taxa_delivery_store.h"

using namespace mesas_config_test;

namespace {

class SincGravada : public ITaxaDeliverySincService {
public:
    std::vector<std::pair<QString, TaxaDeliveryDto>> chamadas;
    bool falhar = false;
    TaxaDeliveryDto post(const TaxaDeliveryDto& t) override { return responder("post", t); }
    TaxaDeliveryDto put(const TaxaDeliveryDto& t) override { return responder("put", t); }

private:
    TaxaDeliveryDto responder(const char* verbo, const TaxaDeliveryDto& t)
    {
        // Recorded ahead of the failure check, so a refused call is in the list as well.
        chamadas.emplace_back(QString::fromLatin1(verbo), t);
        if (falhar) throw AppException(QStringLiteral("Não foi possível conectar ao servidor."));
        // The base answers with its own spelling: the local row must take it.
        TaxaDeliveryDto r = t;
        // "Centro" comes back as "Centro (base)", a name no test types itself, so finding it in
        // the row proves that the answer was stored and not the input.
        r.nome = t.nome + QStringLiteral(" (base)");
        return r;
    }
};

class TaxaDeliveryTest : public MesasConfigTest {
protected:
    static TaxaDeliveryDto taxa(const QString& nome, double valor)
    {
        TaxaDeliveryDto t;
        t.nome = nome;
        t.valor = valor;
        return t;
    }
    // The default condition "1" holds for every row, so a bare linhas() counts soft-deleted fees
    // too. The condition is pasted into the SQL as it is and must be a valid expression.
    int linhas(const QString& onde = QStringLiteral("1")) { return scalar(QStringLiteral("SELECT COUNT(*) FROM taxa_delivery WHERE ") + onde).toInt(); }

    std::shared_ptr<TaxaDeliveryRepositoryLocal> repo = std::make_shared<TaxaDeliveryRepositoryLocal>();
};

}  // namespace

// The name is checked first, then the value; 0 is a fee too.
TEST_F(TaxaDeliveryTest, ValidationRefusesABlankNameThenANegativeValue)
{
    const QString nome = QStringLiteral("Informe o nome para a taxa.");
    const QString valor = QStringLiteral("O valor da taxa deve ser maior ou igual a zero.");
    // The case with a blank name and -1 breaks both rules and expects the name message, which pins
    // the order of the checks. NaN has a case of its own because NaN < 0 is false, so a plain
    // "less than zero" test would let it through. An empty message means that the save succeeds.
    const struct {
        const char* nome;
        double valor;
        QString mensagem;
    } casos[] = {
        {"", 5, nome},
        {"   ", 5, nome},
        {"  ", -1, nome},
        {"Centro", -0.01, valor},
        {"Centro", std::nan(""), valor},
        {"Retirada", 0, QString()},
    };
    for (const auto& c : casos) {
        TaxaDeliveryDto t = taxa(QString::fromUtf8(c.nome), c.valor);
        EXPECT_EQ(erro([&] { repo->save(t); }), c.mensagem) << c.nome << " " << c.valor;
    }
    // Six saves, one row: the five refused ones must not have reached the table.
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(linhas(QStringLiteral("nome = 'Retirada' AND valor = 0")), 1);
}

// Every column is written and read back; a deleted fee leaves every list.
TEST_F(TaxaDeliveryTest, RowsKeepTheCommonFieldsAndDeletionIsSoft)
{
    // No sync service is needed while the base is inactive.
    TaxaDeliveryService service(repo, nullptr);
    TaxaDeliveryDto centro = taxa(QStringLiteral("Centro"), 5.5);
    const TaxaDeliveryDto salvo = service.saveOrUpdate(centro);
    ASSERT_TRUE(salvo.base.id && salvo.base.dataHoraCriado);
    const auto lido = service.getById(*salvo.base.id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->base.id, salvo.base.id);
    EXPECT_EQ(lido->base.dataHoraCriado, salvo.base.dataHoraCriado);
    EXPECT_EQ(lido->nome, QStringLiteral("Centro"));
    EXPECT_DOUBLE_EQ(lido->valor, 5.5);

    // Editing the copy that was read keeps its id, so this save updates the row instead of adding
    // one. The count of 2 further down depends on that.
    TaxaDeliveryDto alterado = *lido;
    alterado.valor = 6;
    service.saveOrUpdate(alterado);
    EXPECT_TRUE(service.getById(*salvo.base.id)->base.dataHoraUltimaAlteracao);

    TaxaDeliveryDto norte = taxa(QStringLiteral("Área Norte"), 3);
    service.saveOrUpdate(norte);
    TaxaDeliveryDto excluir = *service.getById(*salvo.base.id);
    service.deleteRecord(excluir);
    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(linhas(QStringLiteral("data_hora_deletado IS NOT NULL")), 1);
    const auto vivas = service.getAll();
    ASSERT_EQ(vivas.size(), 1u);
    EXPECT_EQ(vivas[0].nome, QStringLiteral("Área Norte"));
    // With true as second argument the deleted fee is still found by its id, although getAll
    // leaves it out.
    EXPECT_TRUE(service.getById(*salvo.base.id, true));
}

TEST_F(TaxaDeliveryTest, StoreStartsNewAndRoundTripsARecord)
{
    const TaxaDeliveryStore nova;
    const TaxaDeliveryDto vazia = nova.toDto();
    EXPECT_TRUE(vazia.base.id);
    EXPECT_FALSE(vazia.base.dataHoraCriado);
    EXPECT_EQ(vazia.nome, QString());
    EXPECT_EQ(vazia.valor, 0);
    // Two new stores must not share an id, or the second fee saved would collide with the first.
    EXPECT_NE(TaxaDeliveryStore().toDto().base.id, vazia.base.id);

    TaxaDeliveryDto t = taxa(QStringLiteral("Zona Sul"), 12.25);
    // One optional time stays empty while the others are set, so the comparison covers both
    // states.
    t.base = {QStringLiteral("t9"), QDateTime(QDate(2026, 1, 2), QTime(10, 0)), std::nullopt,
              QDateTime(QDate(2026, 1, 3), QTime(11, 0))};
    auto s = TaxaDeliveryStoreFactory::fromDto(t);
    EXPECT_EQ(s->toDto(), t);
    s->setNome(QStringLiteral("Zona Oeste"));
    s->setValor(0);
    EXPECT_EQ(s->toDto().nome, QStringLiteral("Zona Oeste"));
    EXPECT_EQ(s->toDto().valor, 0);
    EXPECT_EQ(s->toDto().base, t.base);
    EXPECT_TRUE(s->toString().contains(QStringLiteral("Zona Oeste")));
}

// Inactive base: only the table. Active: post, put, and the deletion as a put carrying its time,
// each before the row, which takes what the base answered; a refusal writes nothing; without a
// sync service bound the write is refused.
TEST_F(TaxaDeliveryTest, CentralisedBaseHooksRunBeforeTheRow)
{
    auto sinc = std::make_shared<SincGravada>();
    TaxaDeliveryService service(repo, sinc);
    TaxaDeliveryDto local = taxa(QStringLiteral("Local"), 1);
    service.saveOrUpdate(local);
    EXPECT_TRUE(sinc->chamadas.empty());

    // The service was built before the base became active and must still react, so the state has
    // to be looked up at each write.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    TaxaDeliveryDto t = taxa(QStringLiteral("Centro"), 5);
    const TaxaDeliveryDto salvo = service.saveOrUpdate(t);
    EXPECT_EQ(salvo.nome, QStringLiteral("Centro (base)"));
    TaxaDeliveryDto alterado = salvo;
    // Without this the base would answer "Centro (base) (base)", as the name already carries the
    // suffix.
    alterado.nome = QStringLiteral("Centro");
    alterado.valor = 7;
    service.saveOrUpdate(alterado);
    TaxaDeliveryDto excluir = *service.getById(*salvo.base.id);
    service.deleteRecord(excluir);
    ASSERT_EQ(sinc->chamadas.size(), 3u);
    EXPECT_EQ(sinc->chamadas[0].first, QStringLiteral("post"));
    EXPECT_FALSE(sinc->chamadas[0].second.base.dataHoraDeletado);
    EXPECT_EQ(sinc->chamadas[1].first, QStringLiteral("put"));
    EXPECT_EQ(sinc->chamadas[2].first, QStringLiteral("put"));
    EXPECT_TRUE(sinc->chamadas[2].second.base.dataHoraDeletado);
    // The put for the deletion is answered with "Centro (base) (base)", yet the row keeps "Centro
    // (base)": a deletion marks the row and does not take over the answered name.
    EXPECT_EQ(linhas(QStringLiteral("nome = 'Centro (base)' AND valor = 7 AND data_hora_deletado IS NOT NULL")), 1);

    sinc->falhar = true;
    TaxaDeliveryDto recusada = taxa(QStringLiteral("Recusada"), 2);
    EXPECT_EQ(erro([&] { service.saveOrUpdate(recusada); }), QStringLiteral("Não foi possível conectar ao servidor."));
    // The base is still active here, so a missing sync service must stop the write instead of
    // letting it fall back to the table alone.
    TaxaDeliveryService semSinc(repo, nullptr);
    EXPECT_EQ(erro([&] { semSinc.saveOrUpdate(recusada); }),
              QStringLiteral("A sincronização das taxas de entrega com a base centralizada não está disponível."));
    // The pattern would also catch "Recusada (base)", the name a wrongly accepted answer would
    // leave.
    EXPECT_EQ(linhas(QStringLiteral("nome LIKE 'Recusada%'")), 0);
}
