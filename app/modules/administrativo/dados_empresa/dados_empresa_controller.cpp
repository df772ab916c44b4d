/*
 * Loads and saves the company record on background tasks and decides where the app goes next.
 * load() fills empresa, the page edits it in place, and save() writes the copy made by toDto(),
 * then puts what was stored back into empresa. After a save the first-run flag chooses between
 * proximaEtapa() and the fechar callback. proximaEtapa() also runs alone when the user skips the
 * step, and picks its route from the marked branches of activity.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_controller.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/module/router.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"

DadosEmpresaArgsPage DadosEmpresaArgsPage::fromMap(const QVariantMap& map)
{
    // A missing key gives an invalid QVariant, which reads as false, so an empty map opens the
    // page plain.
    return {map.value(QStringLiteral("primeirosPassos")).toBool(), map.value(QStringLiteral("focarTelefone")).toBool(),
            map.value(QStringLiteral("editarCpfCnpj")).toBool()};
}

QVariantMap DadosEmpresaArgsPage::toMap() const
{
    return {{QStringLiteral("primeirosPassos"), primeirosPassos},
            {QStringLiteral("focarTelefone"), focarTelefone},
            {QStringLiteral("editarCpfCnpj"), editarCpfCnpj}};
}

QString textoRamoAtividade(EnumRamosAtividade ramo)
{
    return ramo == EnumRamosAtividade::baresERestaurantes ? QStringLiteral("Bares e restaurantes")
                                                          : QStringLiteral("Varejo em geral");
}

DadosEmpresaController::DadosEmpresaController(std::shared_ptr<IDadosEmpresaService> service,
                                               std::shared_ptr<INcmConfigService> ncm, std::shared_ptr<IEmpresaAtual> app,
                                               std::shared_ptr<Router> router, CatalogoHabilitado catalogo)
    : service_(std::move(service)), ncm_(std::move(ncm)), app_(std::move(app)), router_(std::move(router)),
      catalogo_(std::move(catalogo))
{
}

CatalogoHabilitado DadosEmpresaController::lerCatalogoHabilitado()
{
    // The catalogue module reads the same row; until it exists the table is read directly.
    return []() -> std::optional<bool> {
        // Runs at each call, not when the function is made, so save() sees the current setting. A
        // missing table and a table without a live row both answer none, which save() takes as
        // disabled.
        auto db = SQFLiteHelper::getDb();
        if (!SQFliteUtils::tableExists(*db, QStringLiteral("config_catalogo"))) return std::nullopt;
        const auto rows = db->query(QStringLiteral(
            "SELECT catalogo_habilitado FROM config_catalogo WHERE data_hora_deletado IS NULL LIMIT 1;"));
        if (rows.empty()) return std::nullopt;
        return rows.front().boolean(u"catalogo_habilitado");
    };
}

QCoro::Task<void> DadosEmpresaController::load()
{
    isLoading = true;
    std::exception_ptr error;
    try {
        auto service = service_;
        auto leitura = Background::run([service] { return service->getFirst(); });
        std::optional<DadosEmpresaDto> lido = co_await std::move(leitura);
        if (lido) empresa = std::move(*lido);
    } catch (...) {
        // Held until isLoading is off again, so a failed read does not leave the form loading.
        error = std::current_exception();
    }
    isLoading = false;
    if (error) std::rethrow_exception(error);
}

DadosEmpresaDto DadosEmpresaController::toDto() const
{
    // Works on a copy, so empresa keeps what was typed if the save fails. Both fields are cleared
    // because the repository's validate() refuses them for anything but a 14-digit document.
    DadosEmpresaDto r = empresa;
    if (!r.isPessoaJuridica()) {
        r.razaoSocial.reset();
        r.inscricaoEstadual.reset();
    }
    return r;
}

QCoro::Task<void> DadosEmpresaController::save()
{
    const DadosEmpresaDto record = toDto();
    auto service = service_;
    auto ncm = ncm_;
    auto catalogo = catalogo_;
    auto gravacao = Background::run([service, ncm, catalogo, record] {
        // Read before the write, since afterwards the old state could no longer be compared.
        const std::optional<DadosEmpresaDto> anterior = service->getFirst();
        if (catalogo && catalogo().value_or(false) && record.fone.value_or(QString()).trimmed().isEmpty())
            throw AppException(QStringLiteral("O telefone é obrigatório quando o Catálogo Online estiver habilitado."));
        DadosEmpresaDto salvo = service->saveOrUpdate(record);
        // The answer of a save may carry the city's id only; the state is read with it.
        const std::optional<DadosEmpresaDto> completo = service->getFirst();
        if (completo) salvo.endereco.cidade = completo->endereco.cidade;
        const auto uf = [](const std::optional<DadosEmpresaDto>& r) -> std::optional<QString> {
            if (!r || !r->endereco.cidade) return std::nullopt;
            return r->endereco.cidade->siglaEstado;
        };
        // From no state to SP fills the table, from SP to SP does nothing, and from SP to RJ fills
        // it again.
        if (uf(anterior) != uf(salvo) && ncm) ncm->fillNcmConfig(uf(salvo));
        return salvo;
    });
    DadosEmpresaDto stored = co_await std::move(gravacao);
    // Reached only when the whole task succeeded; an exception leaves empresa and formChanged as
    // they were.
    empresa = std::move(stored);
    formChanged = false;
    if (app_) app_->carregarDadosEmpresa();
    if (primeirosPassos) co_await proximaEtapa();
    else if (fechar) fechar();
}

QCoro::Task<void> DadosEmpresaController::proximaEtapa()
{
    // With both branches marked the restaurant step wins; with none marked the path goes to the
    // operator step.
    const bool bares = ramosAtividade.value().count(EnumRamosAtividade::baresERestaurantes) > 0;
    const QString proxima = bares ? route().module(QStringLiteral("configuracoes")).page(QStringLiteral("mesas_comandas_config"))
                                        .page(QStringLiteral("primeiros_passos")).to()
                                  : route().module(QStringLiteral("operador")).page(QStringLiteral("primeiros_passos")).to();
    QVariantMap args;
    if (!bares) args.insert(QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), false);
    if (!router_) co_return;
    bool existe = true;
    try {
        co_await router_->push(proxima, args);
    } catch (const RouteNotFoundException&) {
        existe = false;
    }
    // Without the step in this build the path ends as the operator step ends it.
    if (!existe) router_->navigate(route().module(QStringLiteral("dashboard")).to());
}

void DadosEmpresaController::ramosAtividadeChanged(EnumRamosAtividade ramo, std::optional<bool> marcado)
{
    // Changes a copy and assigns the whole set back through the observable. Without marcado the
    // call toggles: a branch not in the set is added, one already there is removed.
    std::set<EnumRamosAtividade> ramos = ramosAtividade.value();
    const bool tem = ramos.count(ramo) > 0;
    const bool marcar = marcado.value_or(!tem);
    if (marcar) ramos.insert(ramo);
    else ramos.erase(ramo);
    ramosAtividade = ramos;
}
