/*
 * Tests the configured service fees from the table up to the sale: the repository's checks and
 * reading, the service's lookup and its dealings with the centralised base, and the stores that
 * turn a fee into one line of a sale. Rows go in through the repository, or as raw SQL where a
 * test needs to choose the stored codes and dates itself. A recording fake takes the place of the
 * centralised base and comes into play once ativarBase has been called.
 */
#include "mesas_comandas_fixture.h"

#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/administrativo/config_taxa_servico/stores/taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"

using namespace mesas_comandas_test;

namespace {

// Both calls go through one recorder, so g.chamadas keeps posts and puts in the order they came.
// marcar changes the fee handed back, and falhar makes the calls fail.
class SincTaxa : public ITaxaServicoSincService {
public:
    Gravador<TaxaServicoDto> g;
    TaxaServicoDto post(const TaxaServicoDto& t) override { return g.responder("post", t); }
    TaxaServicoDto put(const TaxaServicoDto& t) override { return g.responder("put", t); }
};

class TaxaServicoTest : public MesasComandasTest {
protected:
    std::shared_ptr<TaxaServicoRepositoryLocal> repo = std::make_shared<TaxaServicoRepositoryLocal>();

    static TaxaServicoDto taxa(const QString& nome, EnumTipoTaxaServico tipo = EnumTipoTaxaServico::percentual, double valor = 10)
    {
        TaxaServicoDto t;
        t.nome = nome;
        t.tipo = tipo;
        t.valor = valor;
        return t;
    }
    // Raw SQL with the kind as a bare number, which lets a test store a code the enum does not
    // have. The default deletado is a null value and gives a live row; valor is fixed at 5.
    void inserir(const QString& id, const QString& nome, int tipo, const QVariant& deletado = {})
    {
        db().execute(QStringLiteral("INSERT INTO taxa_servico (id_taxa_servico, data_hora_criado, data_hora_deletado, nome, tipo, valor) "
                                    "VALUES (?, '2026-01-01T10:00:00', ?, ?, ?, 5)"),
                     {id, deletado, nome, tipo});
    }
};

// The name is checked first, then the value.
TEST_F(TaxaServicoTest, ValidationMessagesInOrder)
{
    const QString nome = QStringLiteral("Informe o nome para a taxa.");
    const QString valor = QStringLiteral("O valor da taxa deve ser maior que zero.");
    struct Caso {
        std::optional<QString> nome;
        double valor;
        QString mensagem;
    };
    // Three spaces count as no name. The blank name with value 0 breaks both rules and gets the
    // name message, which fixes the order of the checks.
    for (const Caso& c : {Caso{std::nullopt, 10, nome}, Caso{QStringLiteral("   "), 10, nome}, Caso{QStringLiteral("   "), 0, nome},
                          Caso{QStringLiteral("Garçom"), 0, valor}, Caso{QStringLiteral("Garçom"), -1, valor}}) {
        TaxaServicoDto t = taxa(QString());
        t.nome = c.nome;
        t.valor = c.valor;
        EXPECT_EQ(erro([&] { repo->save(t); }), c.mensagem) << c.nome.value_or(QStringLiteral("null")).toStdString() << c.valor;
    }
    EXPECT_EQ(contar(QStringLiteral("taxa_servico")), 0);
}

// The codes the table stores: 1 a percentage, 2 an amount; anything else fails the whole list.
TEST_F(TaxaServicoTest, KindCodesAndOrderByName)
{
    inserir(QStringLiteral("t1"), QStringLiteral("b couvert"), 2);
    inserir(QStringLiteral("t2"), QStringLiteral("Garçom"), 1);
    inserir(QStringLiteral("t3"), QStringLiteral("a gorjeta"), 1);
    QueryOptions desc;
    // All three rows hold 5, so this order is a tie and the expected sequence comes from the name.
    desc.orderBy = QStringLiteral("valor DESC");
    const auto lidas = repo->getAll(desc);
    ASSERT_EQ(lidas.size(), 3u);
    EXPECT_EQ(lidas[0].nome, QStringLiteral("Garçom"));  // capitals first
    EXPECT_EQ(lidas[1].nome, QStringLiteral("a gorjeta"));
    EXPECT_EQ(lidas[2].nome, QStringLiteral("b couvert"));
    EXPECT_EQ(lidas[0].tipo, EnumTipoTaxaServico::percentual);
    EXPECT_EQ(lidas[2].tipo, EnumTipoTaxaServico::valor);

    TaxaServicoDto nova = taxa(QStringLiteral("Couvert"), EnumTipoTaxaServico::valor);
    repo->save(nova);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT tipo FROM taxa_servico WHERE nome = 'Couvert'")).toInt(), 2);

    inserir(QStringLiteral("t4"), QStringLiteral("z estranha"), 3);
    EXPECT_EQ(erro([&] { repo->getAll(); }), QStringLiteral("Tipo de taxa de serviço inválida"));
}

TEST_F(TaxaServicoTest, DescriptionLookupCountsDeletedOnlyWhenAsked)
{
    const QString nome = QStringLiteral("Taxas adicionais iFood");
    inserir(QStringLiteral("t1"), nome, 2, QStringLiteral("2026-01-02T10:00:00"));
    // A live row with a similar, shorter name; the lookup must not settle for it when the exact
    // one is deleted.
    inserir(QStringLiteral("t2"), QStringLiteral("Taxas adicionais"), 2);
    TaxaServicoService service(repo, nullptr);
    EXPECT_FALSE(service.getByDescription(nome));
    const auto achada = service.getByDescription(nome, true);
    ASSERT_TRUE(achada);
    EXPECT_EQ(achada->base.id, QStringLiteral("t1"));
    EXPECT_FALSE(service.getByDescription(QStringLiteral("taxas adicionais ifood"), true));
}

TEST_F(TaxaServicoTest, StoreFillsGapsAndKeepsTip)
{
    const TaxaServicoDto vazia = TaxaServicoStore().toDto();
    EXPECT_EQ(vazia.nome, QString());
    EXPECT_EQ(vazia.tipo, EnumTipoTaxaServico::percentual);
    EXPECT_EQ(vazia.valor, 0);
    EXPECT_FALSE(vazia.obrigatoria);
    EXPECT_FALSE(vazia.gorjeta);
    EXPECT_TRUE(vazia.base.id);

    // Kind, value and both flags differ from the defaults checked above, so a field lost on the
    // way through the store shows up.
    TaxaServicoDto t = taxa(QStringLiteral("Gorjeta"), EnumTipoTaxaServico::valor, 3);
    t.base.id = QStringLiteral("t9");
    t.gorjeta = true;
    t.obrigatoria = true;
    EXPECT_EQ(TaxaServicoStoreFactory::fromDto(t)->toDto(), t);
}

// Soft delete; with the centralised base a deletion is a put carrying its deletion time.
TEST_F(TaxaServicoTest, CentralisedBaseHooksAndSoftDelete)
{
    auto sinc = std::make_shared<SincTaxa>();
    // The flag is set just in the base's answer, so gorjeta = 1 in the table further down proves
    // that the answer was stored and not the fee as sent.
    sinc->g.marcar = [](TaxaServicoDto& t) { t.gorjeta = true; };
    TaxaServicoService service(repo, sinc);
    TaxaServicoDto t = taxa(QStringLiteral("Serviço"));
    service.saveOrUpdate(t);
    EXPECT_TRUE(sinc->g.chamadas.empty());

    ativarBase();
    TaxaServicoDto outra = taxa(QStringLiteral("Couvert"), EnumTipoTaxaServico::valor, 5);
    service.saveOrUpdate(outra);
    // The first save has written the id back into outra; that is why the next one goes out as a
    // put and not as a second post.
    outra.valor = 7;
    service.saveOrUpdate(outra);
    service.deleteRecord(outra);
    ASSERT_EQ(sinc->g.chamadas.size(), 3u);
    EXPECT_EQ(sinc->g.chamadas[0].first, QStringLiteral("post"));
    EXPECT_EQ(sinc->g.chamadas[1].first, QStringLiteral("put"));
    EXPECT_EQ(sinc->g.chamadas[2].first, QStringLiteral("put"));
    EXPECT_TRUE(sinc->g.chamadas[2].second.base.dataHoraDeletado);
    EXPECT_EQ(contar(QStringLiteral("taxa_servico"), QStringLiteral("nome = 'Couvert' AND data_hora_deletado IS NOT NULL AND gorjeta = 1")), 1);
    // Serviço, saved while the base was inactive, is the one live row left.
    EXPECT_EQ(service.getAll().size(), 1u);

    // Neither a refusal by the base nor an absent sync service may leave a local row, which the
    // count at the end checks for both.
    sinc->g.falhar = true;
    TaxaServicoDto recusada = taxa(QStringLiteral("Recusada"));
    EXPECT_FALSE(erro([&] { service.saveOrUpdate(recusada); }).isEmpty());
    TaxaServicoService semSinc(repo, nullptr);
    EXPECT_EQ(erro([&] { semSinc.saveOrUpdate(recusada); }),
              QStringLiteral("A sincronização das taxas de serviço com a base centralizada não está disponível."));
    EXPECT_EQ(contar(QStringLiteral("taxa_servico"), QStringLiteral("nome = 'Recusada'")), 0);
}

// A configured fee applied to a sale: kind x selection decides what it adds.
TEST_F(TaxaServicoTest, SaleFeeFromConfiguredFee)
{
    struct Caso {
        EnumTipoTaxaServico tipo;
        bool selecionada;
        double valorTotal;
    };
    // 10 percent of 55.55 is 5.555, while a fixed amount stays 10 whatever the sale. The value is
    // the same with and without selection, so code that adds up fees has to look at selecionada
    // too.
    for (const Caso& c : {Caso{EnumTipoTaxaServico::percentual, true, 5.555}, Caso{EnumTipoTaxaServico::percentual, false, 5.555},
                          Caso{EnumTipoTaxaServico::valor, true, 10}, Caso{EnumTipoTaxaServico::valor, false, 10}}) {
        TaxaServicoDto t = taxa(QStringLiteral("Serviço"), c.tipo, 10);
        t.base.id = QStringLiteral("t1");
        t.obrigatoria = true;
        auto s = VendaTaxaServicoStoreFactory::fromTaxaServicoDto(QStringLiteral("v1"), t);
        EXPECT_TRUE(s->selecionada.peek());
        EXPECT_TRUE(s->base.id);
        EXPECT_NE(s->base.id, t.base.id);
        s->selecionada = c.selecionada;
        // The sale fee has an id of its own and keeps the configured one in idTaxaServico; a clone
        // keeps the sale fee's id, since it stands for the same fee.
        auto copia = s->clone();
        EXPECT_EQ(copia->base.id, s->base.id);
        const VendaTaxaServicoDto dto = copia->toDto(55.55);
        EXPECT_EQ(dto.selecionada, c.selecionada);
        EXPECT_DOUBLE_EQ(dto.valorTotal, c.valorTotal);  // unrounded
        EXPECT_EQ(dto.tipo, c.tipo);
        EXPECT_EQ(dto.idTaxaServico, QStringLiteral("t1"));
        EXPECT_EQ(dto.idVenda, QStringLiteral("v1"));
        EXPECT_TRUE(dto.obrigatoria);
    }
    EXPECT_FALSE(erro([] { VendaTaxaServicoStoreFactory::fromTaxaServicoDto(QStringLiteral("v1"), TaxaServicoDto{}); }).isEmpty());
}

}  // namespace
