/*
 * Checks the catalogue settings below the service: the subdomain rule, the enumerations, the
 * repository and its table, the editable store, and the text that sums up the opening days. The
 * database tests write through the repository and read the raw columns, or write raw columns and
 * read through the repository, so the stored format is checked from both sides. The same kind of
 * record then goes through the store and back to show what the trip regroups or normalises.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "catalogo_fixture.h"
#include "modules/administrativo/catalogo_online/stores/configuracao_catalogo_store.h"
#include "modules/administrativo/catalogo_online/utils/validator_subdominio.h"
#include "shared/exceptions/shared_exceptions.h"

using namespace catalogo_test;
using utilvano::TimeOfDayWithTimeZone;

namespace {

QString erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Builds a one-hour opening at UTC-3. The end hour is not wrapped at midnight; the callers here
// start at 18 at the latest.
CatalogoHorarioAtendimentoDto hora(EnumDiaAtendimento dia, int h, int m = 0)
{
    CatalogoHorarioAtendimentoDto x;
    x.diaDaSemana = dia;
    x.inicio = TimeOfDayWithTimeZone(h, m, -3);
    x.fim = TimeOfDayWithTimeZone(h + 1, m, -3);
    return x;
}

class ConfiguracaoCatalogoTest : public CatalogoFixture {};

}  // namespace

// The first rule broken gives the message. Length comes first, so ab is too short, while a b has
// three characters and fails on its blank. lojahttpx is made of plain letters and is refused for
// the http inside it. Capitals pass, since they are lowered later and not refused.
TEST(ValidatorSubdominioTest, EachRuleInItsOrder)
{
    const QString especiais = QStringLiteral("O subdomínio não pode conter caracter especiais ou espaços em branco.");
    const struct {
        const char* texto;
        QString esperado;
    } casos[] = {
        {"ab", QStringLiteral("O subdomínio deve conter no mínimo 3 caracteres.")},
        {"a b", especiais},
        {"loja_1", especiais},
        {"loja-1", especiais},
        {"loja.com", especiais},
        {"pão", especiais},
        {"lojahttpx", QStringLiteral("URL inválida.")},
        {"MinhaLoja", QString()},
        {"loja123", QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ValidatorSubdominio::validate(QString::fromUtf8(c.texto)).value_or(QString()), c.esperado);
    }
    // paraEndereco lowers the case and applies the rules too, so a text that could alter the path
    // of a request throws instead of being returned.
    EXPECT_EQ(ValidatorSubdominio::paraEndereco(QStringLiteral("MinhaLoja")), QStringLiteral("minhaloja"));
    EXPECT_EQ(erro([] { ValidatorSubdominio::paraEndereco(QStringLiteral("a/../b")); }), especiais);
}

// The enumerations treat unknown numbers differently: DiaAtendimento gives back no value, while
// CatalogoFormaPagamento and OpcaoEntrega throw. The last one also writes its message and detail
// to the day's log in the working directory, which is read back here.
TEST_F(ConfiguracaoCatalogoTest, EnumerationsAndTheMessageLogOfABadDeliveryOption)
{
    EXPECT_EQ(OpcaoEntrega::explicacao(EnumOpcaoEntrega::retirada), QStringLiteral("O cliente só terá a opção de retirada no estabelecimento."));
    EXPECT_EQ(DiaAtendimento::values().front(), EnumDiaAtendimento::domingo);
    EXPECT_FALSE(DiaAtendimento::getByValue(8));
    EXPECT_EQ(erro([] { CatalogoFormaPagamento::getByCodigo(5); }), QStringLiteral("Forma de pagamento inválida."));
    try {
        OpcaoEntrega::getByValue(4);
        FAIL();
    } catch (const ErroEnumException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter valores."));
        EXPECT_EQ(e.detail(), QStringLiteral("Enum: \"EnumOpcaoEntrega\", Value: \"4\"."));
    }
    QFile log(QDir(workDir()).filePath(QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                       QStringLiteral("-message.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Erro ao converter valores.\nEnum: \"EnumOpcaoEntrega\", Value: \"4\".")));
}

TEST_F(ConfiguracaoCatalogoTest, ColoursPaymentsFlagsAndHoursAsTheTableHoldsThem)
{
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("loja"));
    d.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::dinheiro, EnumCatalogoFormaPagamento::cartao};
    d.horarios = {hora(EnumDiaAtendimento::segundaFeira, 18), hora(EnumDiaAtendimento::domingo, 8, 30),
                  hora(EnumDiaAtendimento::quartaFeira, 11)};
    repo->save(d);
    const auto cru = db->query(QStringLiteral("SELECT cor_primaria, formas_pagamento_entrega_retirada, catalogo_habilitado FROM config_catalogo"));
    ASSERT_EQ(cru.size(), 1u);
    EXPECT_EQ(cru[0].text(u"cor_primaria"), QStringLiteral("#ffff5252"));
    // Codes in the order of the DTO's list: dinheiro is 1 and cartao is 0, and they are not
    // sorted.
    EXPECT_EQ(cru[0].text(u"formas_pagamento_entrega_retirada"), QStringLiteral("[1,0]"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT inicio FROM config_catalogo_horario_atendimento WHERE dia_da_semana = 1")).toString(),
              QStringLiteral("08:30-03:00"));

    // Colour texts with one or two "#", the column default's blank, a flag stored as 2.
    db->execute(QStringLiteral("UPDATE config_catalogo SET cor_primaria = '##ffff5252', formas_pagamento_entrega_retirada = '[0, 1]', "
                               "mostrar_taxas_delivery = 2"));
    const auto lido = repo->getFirst();
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->corPrimaria, QStringLiteral("ffff5252"));
    EXPECT_EQ(lido->formasPagamentoEntregaRetirada,
              (std::vector{EnumCatalogoFormaPagamento::cartao, EnumCatalogoFormaPagamento::dinheiro}));
    // The stored 2 is read as off: being non-zero is not enough to count as on.
    EXPECT_FALSE(lido->mostrarTaxasDelivery);
    ASSERT_EQ(lido->horarios.size(), 3u);
    // By start time, whatever the weekday or insertion order.
    EXPECT_EQ(lido->horarios[0].inicio, TimeOfDayWithTimeZone(8, 30, -3));
    EXPECT_EQ(lido->horarios[1].diaDaSemana, EnumDiaAtendimento::quartaFeira);
    EXPECT_EQ(lido->horarios[2].diaDaSemana, EnumDiaAtendimento::segundaFeira);

    // A soft-deleted hour leaves the normal read, not the one with deleted rows.
    ConfiguracaoCatalogoDto editado = *lido;
    // Index 0 is Sunday's 08:30 hour. It stays in the list with a deletion time, and the update
    // keeps its row, which the read with deleted set finds again.
    editado.horarios[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    repo->update(editado);
    EXPECT_EQ(repo->getFirst()->horarios.size(), 2u);
    QueryOptions todos;
    todos.deleted = true;
    EXPECT_EQ(repo->getFull(todos).front().horarios.size(), 3u);

    // A payment code this version does not know: a clear error, not a half record.
    db->execute(QStringLiteral("UPDATE config_catalogo SET formas_pagamento_entrega_retirada = '[5]'"));
    EXPECT_EQ(erro([&] { repo->getFirst(); }), QStringLiteral("Forma de pagamento inválida."));
}

// Each case breaks one rule of an otherwise valid record, except the first, which shows that a
// subdomain is needed only while a channel is on. A refusal must leave both tables empty.
TEST_F(ConfiguracaoCatalogoTest, ValidationRefusesInOrderAndWritesNothing)
{
    const struct {
        const char* caso;
        std::function<void(ConfiguracaoCatalogoDto&)> mudar;
        QString esperado;
    } casos[] = {
        {"both off, no subdomain", [](auto& d) { d.habilitado = false; d.subdominio.reset(); }, QString()},
        {"menu on, no subdomain", [](auto& d) { d.habilitado = false; d.menuDigitalHabilitado = true; d.subdominio.reset(); },
         QStringLiteral("Informe um subdomínio.")},
        {"no primary colour", [](auto& d) { d.corPrimaria = QString(); }, QStringLiteral("Informe a cor primária.")},
        {"no secondary colour", [](auto& d) { d.corSecundaria.reset(); }, QStringLiteral("Informe a cor secundária.")},
        {"colour not hex", [](auto& d) { d.corPrimaria = QStringLiteral("vermelho"); }, QStringLiteral("A cor primária informada não é válida.")},
        {"hour without weekday", [](auto& d) { d.horarios = {CatalogoHorarioAtendimentoDto{}}; },
         QStringLiteral("Informe o dia da semana para o horário de atendimento.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        db->execute(QStringLiteral("DELETE FROM config_catalogo_horario_atendimento"));
        db->execute(QStringLiteral("DELETE FROM config_catalogo"));
        ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("loja"));
        c.mudar(d);
        EXPECT_EQ(erro([&] { repo->save(d); }), c.esperado);
        EXPECT_EQ(linhas(QStringLiteral("config_catalogo")), c.esperado.isEmpty() ? 1 : 0);
        EXPECT_EQ(linhas(QStringLiteral("config_catalogo_horario_atendimento")), 0);
        // save fills in the identity of the DTO it is given, but only when the row is written;
        // after a refusal the DTO is still new and can be corrected and saved.
        EXPECT_EQ(d.base.isNew(), !c.esperado.isEmpty());
    }
}

// Follows the defaults of a new store, then a record from the table into the store and back, then
// edits on a clone, and last the deletion of the original's hours.
TEST_F(ConfiguracaoCatalogoTest, TheNewStoreAndTheRoundTripThroughTheRecord)
{
    const ConfiguracaoCatalogoDto novo = ConfiguracaoCatalogoFactory::newStore()->toDto();
    EXPECT_TRUE(novo.base.isNew());
    EXPECT_EQ(novo.corPrimaria, QStringLiteral("ffff5252"));
    EXPECT_EQ(novo.corSecundaria, QStringLiteral("ff000000"));
    EXPECT_EQ(novo.opcaoEntrega, EnumOpcaoEntrega::ambas);
    EXPECT_EQ(novo.formasPagamentoEntregaRetirada, (std::vector{EnumCatalogoFormaPagamento::dinheiro, EnumCatalogoFormaPagamento::cartao}));
    EXPECT_TRUE(novo.enviarPedidoPeloWhatsapp);
    EXPECT_FALSE(novo.habilitado || novo.menuDigitalHabilitado || novo.avisoSonoro || novo.mostrarTaxasDelivery);
    EXPECT_EQ(novo.idDispositivoPolling, BaseCentralizadaContext::idDispositivo());

    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("loja"));
    d.corPrimaria = QStringLiteral("00ff0000");  // leading zeros go
    d.horarios = {hora(EnumDiaAtendimento::sabado, 9), hora(EnumDiaAtendimento::domingo, 10), hora(EnumDiaAtendimento::sabado, 7)};
    repo->save(d);
    auto store = ConfiguracaoCatalogoFactory::fromDto(*repo->getFirst());
    EXPECT_EQ(store->domingo.size(), 1u);
    EXPECT_EQ(store->sabado.size(), 2u);
    const ConfiguracaoCatalogoDto volta = store->toDto();
    EXPECT_EQ(volta.corPrimaria, QStringLiteral("ff0000"));
    ASSERT_EQ(volta.horarios.size(), 3u);
    EXPECT_EQ(volta.horarios[0].diaDaSemana, EnumDiaAtendimento::domingo);  // grouped by weekday, Sunday first
    // Within Saturday the 7:00 hour comes before the 9:00 one, although it was entered last.
    EXPECT_EQ(volta.horarios[1].inicio.hour, 7);
    EXPECT_EQ(volta.base.id, d.base.id);

    // The setters return the value they settled on: the name in lower case, off for a missing
    // flag, and ambas for a missing delivery option.
    EXPECT_EQ(store->setSubdominio(QStringLiteral("MinhaLoja")), QStringLiteral("minhaloja"));
    EXPECT_FALSE(store->setAvisoSonoro(std::nullopt));
    EXPECT_EQ(store->setOpcaoEntrega(std::nullopt), EnumOpcaoEntrega::ambas);

    // A clone shares the identity, not the lists.
    auto copia = store->clone();
    EXPECT_EQ(copia->base.get(), store->base.get());
    copia->domingo.removeAt(0);
    // The hours inside the lists are copies as well: changing this one to 12:00 leaves the
    // original at 7:00.
    copia->sabado.items()[0]->inicio = std::optional(TimeOfDayWithTimeZone(12, 0, -3));
    EXPECT_EQ(store->domingo.size(), 1u);
    EXPECT_EQ(store->sabado.items()[0]->inicio.peek()->hour, 7);

    // The hours are marked and not removed, so the count stays at 3 while the summary is empty;
    // the marks are what the update needs to soft-delete the rows.
    store->deletarHorarios();
    EXPECT_FALSE(store->horarioAtendimentoDisplay());
    EXPECT_EQ(store->qtdHorarios(), 3u);
    for (const auto& h : store->toDto().horarios) EXPECT_TRUE(h.base.isDeleted());
    // Saved, the marked hours become soft-deleted rows.
    ConfiguracaoCatalogoDto apagado = store->toDto();
    repo->update(apagado);
    EXPECT_TRUE(repo->getFirst()->horarios.empty());
    EXPECT_EQ(linhas(QStringLiteral("config_catalogo_horario_atendimento WHERE data_hora_deletado IS NOT NULL")), 3);
}

// One day reads Somente, and Sunday with Saturday alone is the weekend. The two other pairs are
// joined with e, the run from Monday to Friday is given by its ends, and the remaining sets short
// of a full week are listed with commas. Adding Monday to the weekend loses its special text. No
// days gives no text at all.
TEST(HorarioAtendimentoDisplayTest, TheSummaryOfTheOpeningDays)
{
    using D = EnumDiaAtendimento;
    const struct {
        std::vector<D> dias;
        const char* esperado;  // null: none
    } casos[] = {
        {{D::domingo, D::segundaFeira, D::tercaFeira, D::quartaFeira, D::quintaFeira, D::sextaFeira, D::sabado}, "Todos os dias"},
        {{D::quartaFeira}, "Somente quarta-feira"},
        {{D::domingo, D::sabado}, "Somente final de semana"},
        {{D::segundaFeira, D::quartaFeira}, "Segunda-Feira e quarta-feira"},
        {{D::tercaFeira, D::quintaFeira}, "Terça-Feira e quinta-feira"},
        {{D::segundaFeira, D::tercaFeira, D::quartaFeira, D::quintaFeira, D::sextaFeira}, "De segunda-feira a sexta-feira"},
        {{D::domingo, D::quartaFeira, D::sextaFeira}, "Domingo, quarta-feira, sexta-feira"},
        {{D::domingo, D::segundaFeira, D::sabado}, "Domingo, segunda-feira, sábado"},
        {{}, nullptr},
    };
    for (const auto& c : casos) {
        std::array<std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>>, 7> dias;
        for (D d : c.dias) {
            auto h = std::make_shared<ConfiguracaoCatalogoHoraAtendimentoStore>();
            h->diaDaSemana = d;
            // The array has one slot per weekday and the enumeration starts at 1, so domingo goes
            // to slot 0 and sabado to slot 6.
            dias[static_cast<size_t>(d) - 1].push_back(h);
        }
        const auto r = ConfiguracaoCatalogoStore::resumoDias(dias);
        SCOPED_TRACE(c.esperado ? c.esperado : "none");
        if (!c.esperado) EXPECT_FALSE(r);
        else EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.esperado));
    }
}
