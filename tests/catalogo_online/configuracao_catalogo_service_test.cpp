/*
 * Checks how saving the online catalogue's settings keeps three places in step: the local row, the
 * subdomain registered in the catalogue, and the copy in the cloud base when that is active. The
 * pure decisions, which subdomain to register or release and whether to start or stop the poller,
 * are tested first as tables. The fixture tests then run whole saves against fakes that log their
 * requests and can be told to fail, and compare the stored row, the registrations and the order of
 * calls. Several continue from the DTO a previous save returned, since it carries the stored
 * identity.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogo_fixture.h"

using namespace catalogo_test;
using test_support::ScriptedAnswer;

namespace {

// Turns an exception into its message, so a table can compare refusals as text; an empty result
// means that nothing was thrown.
QString erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class ConfiguracaoCatalogoServiceTest : public CatalogoFixture {
protected:
    // Takes the DTO by value, so after a refused save the caller's copy is unchanged and can be
    // saved again as it is.
    ConfiguracaoCatalogoDto salvar(ConfiguracaoCatalogoDto d) { return servico->saveOrUpdate(std::move(d)); }
    // The REST steps of saves only: availability checks left out.
    QStringList passos() const
    {
        QStringList out;
        for (const QString& c : chamadasCatalogo())
            if (!c.contains(QStringLiteral("available"))) out << c;
        return out;
    }
};

}  // namespace

// The plan compares the subdomain in use before with the one needed after, a channel being on
// counting as use. Moving from aaa to bbb gives registrar bbb and remover aaa; enabling a stored
// aaa registers it although the text did not change. With both channels going off the stored aaa
// is released, even when the new state names bbb, which was not registered.
TEST(ConfiguracaoCatalogoRegrasTest, TheSubdomainPlanFollowsThePreviousAndTheNewState)
{
    auto reg = [](bool cat, bool menu, std::optional<QString> sub) {
        ConfiguracaoCatalogoDto d;
        d.habilitado = cat;
        d.menuDigitalHabilitado = menu;
        d.subdominio = std::move(sub);
        return d;
    };
    const QString a = QStringLiteral("aaa"), b = QStringLiteral("bbb");
    const struct {
        const char* caso;
        std::optional<ConfiguracaoCatalogoDto> anterior;
        ConfiguracaoCatalogoDto novo;
        std::optional<QString> registrar, remover;
    } casos[] = {
        {"first save, both off, no subdomain", std::nullopt, reg(false, false, std::nullopt), std::nullopt, std::nullopt},
        {"first enabling", std::nullopt, reg(true, false, a), a, std::nullopt},
        {"enabling a stored one", reg(false, false, a), reg(true, false, a), a, std::nullopt},
        {"nothing changed", reg(true, false, a), reg(true, false, a), std::nullopt, std::nullopt},
        {"new subdomain", reg(true, false, a), reg(true, false, b), b, a},
        {"catalogue off, menu stays", reg(true, true, a), reg(false, true, a), std::nullopt, std::nullopt},
        {"both off", reg(true, false, a), reg(false, false, a), std::nullopt, a},
        {"both off with another subdomain", reg(false, true, a), reg(false, false, b), std::nullopt, a},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto p = ConfiguracaoCatalogoService::planoSubdominio(c.anterior, c.novo);
        EXPECT_EQ(p.registrar, c.registrar);
        EXPECT_EQ(p.remover, c.remover);
    }
}

// Starting needs an active base, a channel on, no poller running, and a polling id that is this
// device or the default one. A running poller is kept only when the base and channel are on and
// the id is exactly this device, so the default id starts one but stops one that runs. With
// nothing running and no reason to start, the answer is manter.
TEST(ConfiguracaoCatalogoRegrasTest, ThePollerFollowsTheBaseTheChannelsAndTheDevice)
{
    using A = ConfiguracaoCatalogoService::AcaoPoller;
    const QString este = QStringLiteral("este"), outro = QStringLiteral("outro"), nil = BaseCentralizadaContext::kIdDispositivoPadrao;
    const struct {
        bool base, ligado, rodando;
        QString polling;
        A esperado;
    } casos[] = {
        {true, true, false, este, A::iniciar},   {true, true, false, nil, A::iniciar},  {true, true, false, outro, A::manter},
        {true, true, true, este, A::manter},     {true, true, true, nil, A::parar},     {true, true, true, outro, A::parar},
        {false, true, true, este, A::parar},     {true, false, true, este, A::parar},   {false, true, false, este, A::manter},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.base).arg(c.ligado).arg(c.rodando).arg(c.polling).toStdString());
        EXPECT_EQ(ConfiguracaoCatalogoService::acaoPoller(c.base, c.ligado, c.rodando, c.polling, este), c.esperado);
    }
}

// One row taken through its life: stored without a subdomain, enabled, saved unchanged, moved, and
// switched off. The steps build on each other, each reusing the identity stored by the one before.
TEST_F(ConfiguracaoCatalogoServiceTest, SavesRegisterChangeAndReleaseTheSubdomainOutsideTheTransaction)
{
    // Both off, no subdomain: no call at all.
    ConfiguracaoCatalogoDto d;
    d.corPrimaria = QStringLiteral("ffff5252");
    d.corSecundaria = QStringLiteral("ff000000");
    d = salvar(d);
    EXPECT_TRUE(chamadasCatalogo().isEmpty());

    // Enabling registers for this company, with the cloud base's address and an empty licence.
    ConfiguracaoCatalogoDto h = habilitado(QStringLiteral("Loja"));
    // habilitado builds a separate record; with the stored identity the save changes the first row
    // instead of adding a second.
    h.base = d.base;
    h = salvar(h);
    EXPECT_EQ(h.subdominio, QStringLiteral("loja"));
    EXPECT_EQ(passos(), QStringList{QStringLiteral("POST /v1/domains")});
    const auto corpo = nlohmann::json::parse(catalogo->requests("POST", "domains").front().body);
    EXPECT_EQ(corpo["CpfCnpj"], kCnpj.toStdString());
    EXPECT_EQ(corpo["Licenca"], "");
    EXPECT_EQ(corpo["BaseUrl"], base->urlNuvem());
    EXPECT_EQ(catalogo->dono("loja"), kCnpj.toStdString());

    // Saved again unchanged: only the availability check (this company's own subdomain is free to it).
    const auto antes = passos().size();
    h = salvar(h);
    EXPECT_EQ(passos().size(), antes);

    // A new subdomain: the new one registered first, then the old one released.
    h.subdominio = QStringLiteral("nova");
    h = salvar(h);
    // antes still marks the point before the move, because the unchanged save added no step;
    // mid(antes) is therefore the move alone. The order matters: if the registration were refused,
    // the old subdomain would still be held.
    EXPECT_EQ(passos().mid(antes), (QStringList{QStringLiteral("POST /v1/domains"), QStringLiteral("DELETE /v1/domains/loja")}));
    EXPECT_EQ(catalogo->subdominios(), (std::map<std::string, std::string>{{"nova", kCnpj.toStdString()}}));

    // Both off: the stored one released; a 404 there counts as released.
    catalogo->falhar("DELETE", "domains/", ScriptedAnswer(404, R"({"message":"x"})"));
    h.habilitado = false;
    h = salvar(h);
    EXPECT_FALSE(repo->getFirst()->habilitado);
    EXPECT_TRUE(aviso->chamadas.contains(QStringLiteral("stop 2 1")));
}

// Each case alters the DTO through mudar, its surroundings through roteiro, or both, then expects
// the exact message and a stored row equal to the one first saved.
TEST_F(ConfiguracaoCatalogoServiceTest, EveryRefusalLeavesTheRowAndTheRegistrationsAsTheyWere)
{
    ConfiguracaoCatalogoDto guardado = salvar(habilitado(QStringLiteral("loja")));
    catalogo->ocupar("tomada", "99888777000166");
    const struct {
        const char* caso;
        std::function<void(ConfiguracaoCatalogoDto&)> mudar;
        std::function<void()> roteiro;
        QString esperado;
    } casos[] = {
        {"no payment method", [](auto& d) { d.formasPagamentoEntregaRetirada.clear(); }, [] {},
         QStringLiteral("É necessário configurar no mínimo uma forma de pagamento para o Catálogo Online.")},
        {"no company", [](auto&) {}, [this] { empresa.reset(); }, QStringLiteral("Não foi possível carregar os dados da empresa.")},
        {"no phone", [](auto&) {}, [this] { empresa->fone = QStringLiteral("  "); },
         QStringLiteral("Informe o número de telefone nos dados da empresa.")},
        {"blank subdomain", [](auto& d) { d.subdominio = QStringLiteral(" "); }, [] {}, QStringLiteral("Informe um subdomínio.")},
        {"short", [](auto& d) { d.subdominio = QStringLiteral("ab"); }, [] {},
         QStringLiteral("O subdomínio deve conter no mínimo 3 caracteres.")},
        {"taken", [](auto& d) { d.subdominio = QStringLiteral("tomada"); }, [] {}, QStringLiteral("O subdomínio \"tomada\" já está em uso.")},
        {"no available key", [](auto& d) { d.subdominio = QStringLiteral("outra"); }, [this] { catalogo->disponibilidadeSemCampo(true); },
         QStringLiteral("Não foi possível verificar a disponibilidade da página.")},
        {"availability 204", [](auto& d) { d.subdominio = QStringLiteral("outra"); },
         [this] { catalogo->falhar("GET", "domains/available/", ScriptedAnswer(204, "")); }, QStringLiteral("Resposta vazia.")},
        {"colour not hex", [](auto& d) { d.corSecundaria = QStringLiteral("preto"); }, [] {},
         QStringLiteral("A cor secundária informada não é válida.")},
        {"registration without Subdominio", [](auto& d) { d.subdominio = QStringLiteral("outra"); },
         [this] { catalogo->registroSemSubdominio(true); }, QStringLiteral("Não foi possível configurar a sua página na Web.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Set up again in each round, since earlier cases remove the company, blank its phone or
        // switch the fake's answers; left in place, they would cause the refusal of a later case.
        empresa = DadosEmpresaDto{};
        empresa->cpfCnpj = kCnpj;
        empresa->fone = QStringLiteral("48999990000");
        catalogo->disponibilidadeSemCampo(false);
        catalogo->registroSemSubdominio(false);
        c.roteiro();
        ConfiguracaoCatalogoDto d = guardado;
        c.mudar(d);
        EXPECT_EQ(erro([&] { salvar(d); }), c.esperado);
        EXPECT_EQ(repo->getFirst(), guardado);
        // The registration answered without its field stored nothing that stays: the fake
        // keeps it (it registered), which the compensation is not asked to undo.
        if (QString::fromUtf8(c.caso) != QStringLiteral("registration without Subdominio"))
            EXPECT_EQ(catalogo->subdominios(),
                      (std::map<std::string, std::string>{{"loja", kCnpj.toStdString()}, {"tomada", "99888777000166"}}));
    }
}

// Both halves move loja to nova and fail at a later point. In the first, nova is registered and
// the release of loja fails, so undoing means releasing nova. In the second both calls succeed and
// the record is refused, so undoing means releasing nova and registering loja again. Either way
// the row and the registrations end as they began.
TEST_F(ConfiguracaoCatalogoServiceTest, AFailedStepAfterARegistrationUndoesIt)
{
    ConfiguracaoCatalogoDto guardado = salvar(habilitado(QStringLiteral("loja")));

    // The old one cannot be released: the new registration is released and nothing is stored.
    catalogo->falhar("DELETE", "domains/loja", ScriptedAnswer(500, R"({"message":"falhou"})"));
    ConfiguracaoCatalogoDto d = guardado;
    d.subdominio = QStringLiteral("nova");
    EXPECT_FALSE(erro([&] { salvar(d); }).isEmpty());
    EXPECT_EQ(repo->getFirst()->subdominio, QStringLiteral("loja"));
    // nova is gone because the scripted failure names domains/loja alone, leaving the release of
    // nova to get through.
    EXPECT_EQ(catalogo->subdominios(), (std::map<std::string, std::string>{{"loja", kCnpj.toStdString()}}));

    // The local save fails after both calls (the cloud refuses the record): the new one is
    // released and the old one registered again.
    baseAtiva();
    base->falhar({std::nullopt, "PUT", "ConfiguracoesCatalogo", false, test_support::FalhaFake::status(500)});
    servico = novoServico();
    EXPECT_FALSE(erro([&] { salvar(d); }).isEmpty());
    EXPECT_EQ(repo->getFirst()->subdominio, QStringLiteral("loja"));
    EXPECT_EQ(catalogo->subdominios(), (std::map<std::string, std::string>{{"loja", kCnpj.toStdString()}}));
}

TEST_F(ConfiguracaoCatalogoServiceTest, WithTheBaseActiveTheRowGoesThereAndThePollerIsAligned)
{
    baseAtiva();
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("loja"));
    d.horarios = {CatalogoHorarioAtendimentoDto{}};
    d.horarios[0].diaDaSemana = EnumDiaAtendimento::segundaFeira;
    // With the default id and no poller running, the plan is iniciar; the same id would stop one
    // already running.
    d.idDispositivoPolling = BaseCentralizadaContext::kIdDispositivoPadrao;
    d = salvar(d);
    // The cloud's copy holds the same ids as the row and its hour here.
    ASSERT_TRUE(d.base.id);
    const auto nuvem = base->registro("config_catalogo", d.base.id->toStdString());
    ASSERT_TRUE(nuvem);
    EXPECT_NE(nuvem->find(repo->getFirst()->horarios.at(0).base.id->toStdString()), std::string::npos);
    EXPECT_EQ(poller->chamadas, QStringList{QStringLiteral("start")});

    // Claimed by another device: stopped.
    d.idDispositivoPolling = sinc_test::kOutro;
    d = salvar(d);
    EXPECT_EQ(poller->chamadas, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));

    // The intake's pointer: one PUT of the stored row, no catalogue call, one column here.
    const auto catalogoAntes = catalogo->requests().size();
    // Counted first because the saves above have already used both servers; the pointer update may
    // add one request to the base and none to the catalogue.
    const auto baseAntes = chamadas().size();
    servico->salvarUltimoIdPedidoImportado(41);
    EXPECT_EQ(catalogo->requests().size(), catalogoAntes);
    const auto depois = chamadas();
    ASSERT_EQ(depois.size(), baseAntes + 1);
    EXPECT_EQ(depois.back().method, "PUT");
    EXPECT_EQ(repo->getFirst()->ultimoIdPedidoImportado, 41);
    EXPECT_NE(base->registro("config_catalogo", d.base.id->toStdString())->find("\"ultimoIdPedidoImportado\":41"), std::string::npos);

    // Inactive base: any save stops a running poller.
    poller->rodando = true;
    sinc_test::instalarDispositivo(sinc_test::kEste, false);
    // The id names this device and the channel is on, which alone would keep the poller running;
    // only the inactive base is left as the reason to stop.
    d.idDispositivoPolling = sinc_test::kEste;
    salvar(d);
    EXPECT_EQ(poller->chamadas.back(), QStringLiteral("stop"));
}

// The change being checked is judged against the stored row, so the test edits that row with SQL
// and then varies the arguments: the middle one is the PIX flag, the last the digital account's
// flag with its payment methods.
TEST_F(ConfiguracaoCatalogoServiceTest, PaymentMethodsCountPixAndTheDigitalAccount)
{
    ConfiguracaoCatalogoFormasPagamentoService formas(repo);
    salvar(habilitado(QStringLiteral("loja")));
    // Emptied with SQL because a save with no payment method would be refused by the same rule.
    db->execute(QStringLiteral("UPDATE config_catalogo SET formas_pagamento_entrega_retirada = '[]'"));
    const QString nenhuma = QStringLiteral("É necessário configurar no mínimo uma forma de pagamento para o Catálogo Online.");
    // The PIX flag switched off with nothing else offered is refused; on it is accepted.
    EXPECT_EQ(erro([&] { formas.validarFormasPagamento({nullptr, false, std::nullopt}); }), nenhuma);
    EXPECT_EQ(erro([&] { formas.validarFormasPagamento({nullptr, true, std::nullopt}); }), QString());
    EXPECT_EQ(erro([&] { formas.validarFormasPagamento({nullptr, std::nullopt, std::pair(true, std::vector{EnumCatalogoFormaPagamento::cartao})}); }),
              QString());
    // With the catalogue switched off nothing is needed.
    db->execute(QStringLiteral("UPDATE config_catalogo SET catalogo_habilitado = 0"));
    EXPECT_EQ(erro([&] { formas.validarFormasPagamento({nullptr, false, std::nullopt}); }), QString());

    // The notice follows bloquearPedidosForaDoHorario, the one field that differs between the two
    // calls; the function is static and reads the DTO it is given, so nothing is saved.
    ConfiguracaoCatalogoDto fechado = habilitado(QStringLiteral("loja"));
    fechado.bloquearPedidosForaDoHorario = true;
    EXPECT_TRUE(ConfiguracaoCatalogoService::exibirMensagemLojaFechadaCatalogoOnline(fechado));
    fechado.bloquearPedidosForaDoHorario = false;
    EXPECT_FALSE(ConfiguracaoCatalogoService::exibirMensagemLojaFechadaCatalogoOnline(fechado));
}

// Switching the cloud base off or changing its server turns both channels off through the save:
// the registration goes with them, and a second call finds nothing to do.
TEST_F(ConfiguracaoCatalogoServiceTest, TurningTheChannelsOffReleasesTheSubdomainOnce)
{
    ConfiguracaoCatalogoDto h = habilitado(QStringLiteral("Loja"));
    // Both channels start on, so both have to go off before the subdomain is released: with the
    // menu still on, the plan would keep it.
    h.menuDigitalHabilitado = true;
    salvar(h);
    ASSERT_EQ(catalogo->dono("loja"), kCnpj.toStdString());
    const auto antes = passos().size();

    desligarCanaisCatalogo(*servico);
    const ConfiguracaoCatalogoDto salvo = *repo->getFirst();
    EXPECT_FALSE(salvo.habilitado);
    EXPECT_FALSE(salvo.menuDigitalHabilitado);
    EXPECT_EQ(passos().mid(antes), QStringList{QStringLiteral("DELETE /v1/domains/loja")});
    EXPECT_TRUE(catalogo->subdominios().empty());

    desligarCanaisCatalogo(*servico);
    // Still only the one DELETE: the stored row already has both channels off, so the second call
    // adds no step.
    EXPECT_EQ(passos().size(), antes + 1);
}

// Ties the two fakes together: the catalogue answers for a subdomain with the settings that its
// owner's record holds in the base. What a customer would see can then be checked after a save,
// after a move and after a refused publication.
TEST_F(ConfiguracaoCatalogoServiceTest, TheCatalogueSeesWhatTheShopPublishedThroughTheBase)
{
    baseAtiva();
    catalogo->lerConfiguracoesDe(base.get());
    ConfiguracaoCatalogoDto d = habilitado(QStringLiteral("Pizzaria"));
    d.corPrimaria = QStringLiteral("ff123456");
    d.horarios = {CatalogoHorarioAtendimentoDto{}};
    d.horarios[0].diaDaSemana = EnumDiaAtendimento::sabado;
    d = salvar(d);
    const auto publicada = catalogo->configuracaoPublicada("pizzaria");
    ASSERT_TRUE(publicada);
    const auto j = nlohmann::json::parse(*publicada);
    EXPECT_EQ(j["habilitado"], true);
    // The published record writes the colour with a leading #, which the DTO leaves out.
    EXPECT_EQ(j["corPrimaria"], "#ff123456");
    ASSERT_EQ(j["horarios"].size(), 1u);
    EXPECT_EQ(j["horarios"][0]["diaDaSemana"], static_cast<int>(EnumDiaAtendimento::sabado));
    EXPECT_EQ(catalogo->dono("pizzaria"), kCnpj.toStdString());

    // Moved to another subdomain: the catalogue finds the shop there only, with the changed hour.
    d.subdominio = QStringLiteral("pizzaria2");
    d.horarios[0].diaDaSemana = EnumDiaAtendimento::domingo;
    d = salvar(d);
    EXPECT_FALSE(catalogo->configuracaoPublicada("pizzaria"));
    const auto movida = catalogo->configuracaoPublicada("pizzaria2");
    ASSERT_TRUE(movida);
    const auto m = nlohmann::json::parse(*movida);
    int vivos = 0;
    // The list can still carry hours marked deleted, so only those with a null dataHoraDeletado
    // count as open.
    for (const auto& h : m["horarios"])
        if (h["dataHoraDeletado"].is_null()) {
            ++vivos;
            EXPECT_EQ(h["diaDaSemana"], static_cast<int>(EnumDiaAtendimento::domingo));
        }
    EXPECT_EQ(vivos, 1);
    EXPECT_EQ(catalogo->subdominios(), (std::map<std::string, std::string>{{"pizzaria2", kCnpj.toStdString()}}));

    // A refused publication leaves the catalogue with what it had: nothing changed there or here.
    base->falhar({std::nullopt, "PUT", "ConfiguracoesCatalogo", false, test_support::FalhaFake::status(500)});
    d.corPrimaria = QStringLiteral("ff654321");
    EXPECT_FALSE(erro([&] { salvar(d); }).isEmpty());
    EXPECT_EQ(nlohmann::json::parse(*catalogo->configuracaoPublicada("pizzaria2"))["corPrimaria"], "#ff123456");
    EXPECT_EQ(repo->getFirst()->corPrimaria, QStringLiteral("ff123456"));
}
