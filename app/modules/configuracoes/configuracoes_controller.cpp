/*
 * Keeps the settings menu as a ready-built list and builds it again when a check brings a new
 * answer. The checks store their results in observables, and the rebuild reads all of them, so the
 * order in which they finish does not matter. Searching filters a copy and leaves the built list
 * alone. Tapping an entry opens its page and, once that closes, may repeat the checks its settings
 * could have changed. A coroutine can outlive the controller, so each keeps its own share of the
 * alive flag and tests it before touching members after a wait.
 */
#include "modules/configuracoes/configuracoes_controller.h"

#include "shared/classes/background.h"
#include "shared/services/logger.h"

ConfiguracoesController::ConfiguracoesController(Dependencias dependencias)
    : isPessoaJuridica(dependencias.isPessoaJuridica), deps_(std::move(dependencias))
{
    // Gives the hub a menu before any check has answered: no badges yet, and the update and the
    // entries that need the NF-e record still hidden.
    reconstruir();
}

void ConfiguracoesController::iniciar()
{
    detach(checkUpdate());
    detach(checkNfceConfigurada());
    detach(carregarConfiguracoesResumo());
}

QCoro::Task<void> ConfiguracoesController::checkUpdate()
{
    if (!deps_.needUpdate) co_return;
    std::shared_ptr<bool> vivo = vivo_;
    // A failed check counts as no update, so an earlier true is cleared; the other two checks keep
    // their old value on failure.
    bool publicada = false;
    try {
        QCoro::Task<bool> perguntando = deps_.needUpdate();
        publicada = co_await std::move(perguntando);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
        publicada = false;
    }
    if (!*vivo) co_return;
    updateAvailable = publicada;
    reconstruir();
}

QCoro::Task<void> ConfiguracoesController::checkNfceConfigurada()
{
    if (!deps_.nfceConfigurada) co_return;
    std::shared_ptr<bool> vivo = vivo_;
    try {
        // Only the callable goes to the background; the observable is written after the wait, once
        // the controller is known to be alive.
        auto leitura = Background::run(deps_.nfceConfigurada);
        const bool existe = co_await std::move(leitura);
        if (!*vivo) co_return;
        nfceConfigurada = existe;
        reconstruir();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

QCoro::Task<void> ConfiguracoesController::carregarConfiguracoesResumo()
{
    if (!deps_.service) co_return;
    std::shared_ptr<bool> vivo = vivo_;
    // The background job holds its own share of the service, so the read can finish even if the
    // controller goes away meanwhile.
    auto service = deps_.service;
    try {
        auto leitura = Background::run([service] { return service->getResumo(); });
        const ConfiguracoesResumoDto r = co_await std::move(leitura);
        if (!*vivo) co_return;
        configuracoesResumoDto = r;
        reconstruir();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

QString ConfiguracoesController::setSearch(const QString& text)
{
    // QString compares null and "" as equal, so the null test is what lets a change from no search
    // to an empty one be stored.
    if (text != search.peek() || text.isNull() != search.peek().isNull()) search = text;
    return text;
}

QStringList ConfiguracoesController::matches() const
{
    const QString& s = search();
    if (s.isNull()) return {};
    // "a  b" with two blanks gives "a", "" and "b"; an empty but non-null search gives one empty
    // word.
    return s.split(QLatin1Char(' '));
}

bool ConfiguracoesController::corresponde(const MenuItem& item, const QStringList& palavras)
{
    // The words are joined by "and": for "nota  fiscal" the empty word is skipped and the item
    // must match both others. With no word left the item stays.
    for (const QString& p : palavras) {
        if (p.trimmed().isEmpty()) continue;
        if (!item.searchAll(p)) return false;
    }
    return true;
}

std::vector<MenuGrupo> ConfiguracoesController::menuGruposDisplay() const
{
    // grupos_ is a plain vector, so this read of the observable stands for it; the value itself is
    // not used.
    versaoMenu();
    // The whole menu still holds its hidden groups and items, so the caller must heed their
    // visible flags. The filtered result below has hidden ones already removed.
    if (search().trimmed().isEmpty()) return grupos_;
    const QStringList palavras = matches();
    std::vector<MenuGrupo> out;
    for (const MenuGrupo& g : grupos_) {
        if (!g.visible) continue;
        MenuGrupo filtrado;
        filtrado.visible = g.visible;
        filtrado.title = g.title;
        for (const MenuItem& i : g.items)
            if (i.visible && corresponde(i, palavras)) filtrado.items.push_back(i);
        if (!filtrado.items.empty()) out.push_back(std::move(filtrado));
    }
    return out;
}

// The pointer goes into the static table and stays valid across rebuilds; an unknown key gives
// null. The entry is the one declared, without the route chosen in the rebuild.
const ConfiguracoesEntrada* ConfiguracoesController::entrada(const QString& key) const
{
    for (const ConfiguracoesEntrada& e : ConfiguracoesMenu::entradas())
        if (e.key == key) return &e;
    return nullptr;
}

// The entry is taken by value because the coroutine still reads its flags after the page closes,
// when the caller's object may be gone.
QCoro::Task<void> ConfiguracoesController::abrirEntrada(ConfiguracoesEntrada e, QWidget* context)
{
    std::shared_ptr<bool> vivo = vivo_;
    if (e.rota.isEmpty()) {
        if (deps_.onUpdate) {
            QCoro::Task<void> atualizando = deps_.onUpdate(context);
            co_await std::move(atualizando);
        }
        co_return;
    }
    if (!deps_.abrir) co_return;
    QCoro::Task<void> aberta = deps_.abrir(e.rota);
    co_await std::move(aberta);
    if (!*vivo) co_return;
    if (e.checarNfce) {
        QCoro::Task<void> checando = checkNfceConfigurada();
        co_await std::move(checando);
        // The controller can also go away during the check, so the flag is tested again before the
        // next member call.
        if (!*vivo) co_return;
    }
    if (e.recarregar) {
        QCoro::Task<void> recarregando = carregarConfiguracoesResumo();
        co_await std::move(recarregando);
    }
}

void ConfiguracoesController::reconstruir()
{
    const std::optional<ConfiguracoesResumoDto> resumo = configuracoesResumoDto.peek();
    std::vector<MenuGrupo> grupos;
    int grupo = 0;
    for (const ConfiguracoesEntrada& e : ConfiguracoesMenu::entradas()) {
        // A group opens when the number changes, so the entries of one group must stand together
        // in the table. Numbers must not start at 0: no group would be open and grupos.back()
        // would have nothing to return.
        if (e.grupo != grupo) {
            grupo = e.grupo;
            grupos.emplace_back();
        }
        MenuItem item;
        item.key = e.key;
        item.title = e.titulo;
        if (!e.subtitulos.isEmpty()) item.subTitles = e.subtitulos;
        bool visivel = true;
        switch (e.visivel) {
        case ConfiguracoesEntrada::Visivel::sempre: break;
        case ConfiguracoesEntrada::Visivel::pessoaJuridica: visivel = isPessoaJuridica; break;
        case ConfiguracoesEntrada::Visivel::fiscalConfigurada: visivel = isPessoaJuridica && nfceConfigurada.peek(); break;
        case ConfiguracoesEntrada::Visivel::atualizacao: visivel = updateAvailable.peek(); break;
        }
        // The table is const and shared, so the route settled on below is kept in a copy, which
        // the tap handler carries.
        ConfiguracoesEntrada copia = e;
        // Never a dead link: a page not mounted yet has no entry.
        if (visivel && !e.rota.isEmpty()) {
            auto existe = [this](const QString& r) { return !r.isEmpty() && deps_.rotaExiste && deps_.rotaExiste(r); };
            // The alternative is taken only when the main route fails and the alternative
            // resolves. If neither does, or no rotaExiste was given, the entry is hidden.
            if (!existe(e.rota) && existe(e.rotaAlternativa)) copia.rota = e.rotaAlternativa;
            visivel = existe(copia.rota);
        }
        item.visible = visivel;
        // False for an entry without a flag and for all entries until the summary arrives;
        // otherwise the flag is read through the member pointer.
        item.habilitado = e.habilitado && resumo && (*resumo).*(e.habilitado);
        std::weak_ptr<bool> vivo = vivo_;
        item.onTap = [this, copia, vivo](QWidget* context) -> QCoro::Task<void> {
            if (vivo.expired()) return []() -> QCoro::Task<void> { co_return; }();
            return abrirEntrada(copia, context);
        };
        grupos.back().items.push_back(std::move(item));
    }
    for (MenuGrupo& g : grupos) {
        // A group shows when at least one of its items does.
        g.visible = false;
        for (const MenuItem& i : g.items) g.visible |= i.visible;
    }
    // The new list goes in before the counter moves, so whoever reacts to the counter finds it in
    // place.
    grupos_ = std::move(grupos);
    versaoMenu = versaoMenu.peek() + 1;
}
