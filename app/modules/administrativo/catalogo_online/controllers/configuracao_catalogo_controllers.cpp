/*
 * Holds the state and the saving logic behind the settings pages. The editing controllers take a
 * store in load, clone it and change only the clone, so unsaved edits don't reach the caller's
 * store. The channel controller instead reads its settings and products from the service. Saving
 * goes through salvarConfiguracaoCatalogo, which runs the service in the background and returns a
 * store rebuilt from the saved record; that store replaces the edited one. Controllers can outlive
 * a page, so load has to run on each visit to drop old edits and reset the edited flag.
 */
#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"

#include <algorithm>

#include <QTime>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/utils/local_time.h"

namespace {

CatalogoStorePtr copia(const ConfiguracaoCatalogoStore& s) { return CatalogoStorePtr(s.clone()); }

// An unset function counts as not active; calling an empty std::function would throw.
bool base(const CatalogoAmbiente& a) { return a.baseAtiva && a.baseAtiva(); }

}  // namespace

// As this is a coroutine, the exception for a missing service reaches the caller when it awaits
// the task, not at the call. The record is taken by value and copied into the worker, so later
// edits can't change it while it's being saved. The store is rebuilt from what the service
// returned, so values filled in during the save aren't lost.
QCoro::Task<CatalogoStorePtr> salvarConfiguracaoCatalogo(std::shared_ptr<IConfiguracaoCatalogoService> service, ConfiguracaoCatalogoDto dto)
{
    if (!service) throw AppException(QStringLiteral("O serviço de configurações do Catálogo Online não está disponível."));
    QCoro::Task<ConfiguracaoCatalogoDto> salvando = Background::run([service, dto] { return service->saveOrUpdate(dto); });
    const ConfiguracaoCatalogoDto salvo = co_await std::move(salvando);
    co_return CatalogoStorePtr(ConfiguracaoCatalogoFactory::fromDto(salvo));
}

// --- the catalogue's and the menu's page ---

CanalCatalogoController::CanalCatalogoController(CatalogoAmbiente ambiente, Canal canal)
    : configuracaoCatalogo(CatalogoStorePtr(ConfiguracaoCatalogoFactory::newStore())), a_(std::move(ambiente)), canal_(canal)
{
}

QString CanalCatalogoController::nome() const
{
    return catalogo() ? QStringLiteral("Catálogo Online") : QStringLiteral("Menu Digital");
}

bool CanalCatalogoController::baseCentralizadaAtivada() const { return base(a_); }

bool CanalCatalogoController::habilitado() const
{
    const CatalogoStorePtr& s = configuracaoCatalogo.value();
    return catalogo() ? s->catalogoHabilitado() : s->menuDigitalHabilitado();
}

// Reads settings and products in one background step. When there is no saved record, the store
// already held is kept, which after construction is a new one.
QCoro::Task<void> CanalCatalogoController::load()
{
    loading = true;
    struct Lido {
        std::optional<ConfiguracaoCatalogoDto> config;
        std::vector<ProdutoDto> produtos;
    };
    // The worker gets its own copies of the service pointer and the channel flag, so it never
    // touches the controller from another thread.
    auto service = a_.service;
    const bool cat = catalogo();
    try {
        if (!service) throw AppException(QStringLiteral("O serviço de configurações do Catálogo Online não está disponível."));
        QCoro::Task<Lido> lendo = Background::run([service, cat] {
            Lido l;
            l.config = service->getFirst();
            l.produtos = cat ? service->getProdutosVendidoCatalogo() : service->getProdutosExibidosNoMenuDigital();
            return l;
        });
        Lido l = co_await std::move(lendo);
        // Reached only if both reads succeeded, so a failure leaves the former settings and the
        // former products in place together.
        action([&] {
            if (l.config) configuracaoCatalogo = CatalogoStorePtr(ConfiguracaoCatalogoFactory::fromDto(*l.config));
            produtos.set(std::move(l.produtos));
        });
    } catch (...) {
        // Clears the flag before passing the error on; otherwise the page would stay in its
        // loading state.
        loading = false;
        throw;
    }
    loading = false;
}

QCoro::Task<void> CanalCatalogoController::save(ConfiguracaoCatalogoDto dto)
{
    QCoro::Task<CatalogoStorePtr> salvando = salvarConfiguracaoCatalogo(a_.service, std::move(dto));
    configuracaoCatalogo = co_await std::move(salvando);
}

// Builds the record with only this channel's flag changed and leaves the store alone. The switch
// therefore keeps its old state until save succeeds, and the caller can first test the record with
// exibirMensagemLojaFechada.
ConfiguracaoCatalogoDto CanalCatalogoController::registroParaHabilitar(bool valor) const
{
    const CatalogoStorePtr& s = configuracaoCatalogo.peek();
    // A missing and an empty subdomain are refused alike, but only when enabling; disabling needs
    // none.
    if (valor && s->subdominio.peek().value_or(QString()).isEmpty())
        throw AppException(QStringLiteral("Preencha um subdomínio no menu \"Identificação\"."));
    ConfiguracaoCatalogoDto dto = s->toDto();
    if (catalogo()) dto.habilitado = valor;
    else dto.menuDigitalHabilitado = valor;
    return dto;
}

bool CanalCatalogoController::exibirMensagemLojaFechada(const ConfiguracaoCatalogoDto& dto) const
{
    // The digital menu has no opening hours.
    return catalogo() && ConfiguracaoCatalogoService::exibirMensagemLojaFechadaCatalogoOnline(dto);
}

ProdutoSelecionarDto CanalCatalogoController::selecao() const
{
    ProdutoSelecionarDto d;
    d.titulo = nome();
    d.instrucao = catalogo() ? QStringLiteral("Selecione os produtos para vender no Catálogo Online.")
                             : QStringLiteral("Selecione os produtos para exibir no Menu Digital.");
    for (const ProdutoDto& p : produtos.items()) {
        const bool sel = catalogo() ? p.vendidoNoCatalogo : p.exibidoNoMenuDigital;
        // The flag is given twice so that each line starts unchanged: salvarSelecao later compares
        // the current choice with the initial one.
        d.selecionados.push_back(std::make_shared<ProdutoSelecionarStore>(p, sel, sel));
    }
    d.exibirMultissabor = true;
    d.plataforma = catalogo() ? EnumPlataformaVenda::catalogoOnline : EnumPlataformaVenda::menuDigital;
    return d;
}

// Splits the lines into what the service must write and what the page shows afterwards. Example: A
// was chosen and stays, B was chosen and is cleared, C is newly chosen. The service receives B and
// C, and produtos becomes A and C.
QCoro::Task<std::optional<bool>> CanalCatalogoController::salvarSelecao(ProdutoSelecionarLista linhas)
{
    const bool cat = catalogo();
    std::vector<ProdutoDto> alterados;
    std::vector<ProdutoDto> selecionados;
    for (const auto& l : linhas) {
        const bool agora = l->selecionado.peek();
        const bool mudou = agora != l->iniciouSelecionado;
        // Whole products are large: only the changed and the chosen ones are copied.
        if (!mudou && !agora) continue;
        ProdutoDto p = l->produto;
        if (cat) p.vendidoNoCatalogo = agora;
        else p.exibidoNoMenuDigital = agora;
        // A product that is both changed and chosen goes into two lists, so it's copied here and
        // moved below; a cleared one is needed once and can be moved at once.
        if (mudou && agora) alterados.push_back(p);
        else if (mudou) alterados.push_back(std::move(p));
        if (agora) selecionados.push_back(std::move(p));
    }
    auto service = a_.service;
    // An empty change is saved too: the service decides what that means.
    QCoro::Task<void> salvando = Background::run([service, alterados = std::move(alterados), cat] {
        if (cat) service->salvarProdutosCatalogoOnline(alterados);
        else service->salvarProdutosMenuDigital(alterados);
    });
    co_await std::move(salvando);
    // Set only after the save has succeeded, so a failed one leaves the shown list as it was.
    produtos.set(std::move(selecionados));
    co_return true;
}

QString CanalCatalogoController::textoProdutos(size_t n)
{
    if (n == 0) return QStringLiteral("Nenhum produto selecionado.");
    if (n == 1) return QStringLiteral("1 produto selecionado.");
    return QStringLiteral("%1 produtos selecionados.").arg(n);
}

// --- identification ---

IdentificacaoController::IdentificacaoController(CatalogoAmbiente ambiente)
    : configuracaoCatalogo(ConfiguracaoCatalogoFactory::newStore()), a_(std::move(ambiente))
{
}

void IdentificacaoController::load(const ConfiguracaoCatalogoStore& store)
{
    configuracaoCatalogo = copia(store);
    // The controller outlives the page: an earlier visit's edits must not ask again.
    editado = false;
}

QCoro::Task<void> IdentificacaoController::save()
{
    QCoro::Task<CatalogoStorePtr> salvando = salvarConfiguracaoCatalogo(a_.service, configuracaoCatalogo->toDto());
    configuracaoCatalogo = co_await std::move(salvando);
}

// Returns nothing when the text is acceptable, or the message to show.
QCoro::Task<std::optional<QString>> IdentificacaoController::validarSubdominio(QString texto)
{
    // The subdomain already held needs no check. A missing one counts as empty, so empty text also
    // passes here when none is set.
    if (texto == configuracaoCatalogo->subdominio.peek().value_or(QString())) co_return std::nullopt;
    auto service = a_.service;
    try {
        QCoro::Task<void> checando = Background::run([service, texto] { service->validarSubdominio(texto); });
        co_await std::move(checando);
    } catch (...) {
        // Every failure becomes a message, including one that has nothing to do with the text
        // itself, so the caller needs no error handling of its own.
        co_return ErrorDialog::textOf(std::current_exception());
    }
    co_return std::nullopt;
}

// --- opening hours ---

namespace {

utilvano::TimeOfDayWithTimeZone hora(QTime t) { return utilvano::TimeOfDayWithTimeZone::fromTimeOfDay(t); }

// Strictly later within the same day, with seconds ignored. 18:00 to 18:00 fails, and so does
// 22:00 to 02:00, since 2 is not above 22; a period can't run past midnight.
bool depois(QTime fim, QTime inicio)
{
    return fim.hour() > inicio.hour() || (fim.hour() == inicio.hour() && fim.minute() > inicio.minute());
}

// Sort key in minutes from midnight: 13:30 gives 13 * 60 + 30 = 810. A missing time gives 0 and
// sorts first.
int minutos(const std::optional<utilvano::TimeOfDayWithTimeZone>& t) { return t ? t->hour * 60 + t->minute : 0; }

std::optional<QString> idDe(const ConfiguracaoCatalogoStore& s) { return s.base ? s.base->id : std::nullopt; }

}  // namespace

HorariosEdicao::HorariosEdicao(ConfiguracaoCatalogoStore& store, std::optional<EnumDiaAtendimento> dia, HorariosDoDia& lista)
    : store_(store), dia_(dia), destino_(lista)
{
    // Clones keep the edit separate from the day's list until confirmar. The explicit this is
    // needed because the parameter has the same name as the member.
    for (const auto& h : lista.items()) this->lista.push_back(h->clone());
}

std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>> HorariosEdicao::vivos() const
{
    std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>> out;
    for (const auto& h : lista)
        if (!h->base.isDeleted()) out.push_back(h);
    return out;
}

std::optional<QString> HorariosEdicao::adicionar(QTime inicio, QTime fim)
{
    if (!depois(fim, inicio)) return kErroFechamento;
    auto h = std::make_shared<ConfiguracaoCatalogoHoraAtendimentoStore>();
    h->idConfiguracaoCatalogo = idDe(store_);
    h->diaDaSemana = dia_;
    h->inicio = hora(inicio);
    h->fim = hora(fim);
    lista.push_back(std::move(h));
    // The sort is stable, so periods with the same start keep the order in which they stood.
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return minutos(a->inicio.peek()) < minutos(b->inicio.peek()); });
    return std::nullopt;
}

std::optional<QString> HorariosEdicao::editar(const std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>& h, QTime inicio, QTime fim)
{
    // Checked before either time is written, so a refused edit leaves the entry whole.
    if (!depois(fim, inicio)) return kErroFechamento;
    h->inicio = hora(inicio);
    h->fim = hora(fim);
    return std::nullopt;
}

// For all days the entries are just a template from which confirmar makes copies, so one can
// simply vanish. For a single day the entry must stay in the list, marked as deleted, so that the
// deletion is carried to the store; vivos filters it out.
void HorariosEdicao::remover(const std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>& h)
{
    if (todosOsDias()) {
        std::erase(lista, h);
        return;
    }
    h->base.dataHoraDeletado = LocalTime::now();
}

void HorariosEdicao::confirmar()
{
    action([&] {
        destino_.set(lista);
        if (!todosOsDias()) return;
        // Must come before the copies are added, or they would be deleted with the old hours. If
        // no live entry remains, the method stops after this and no day receives new hours.
        store_.deletarHorarios();
        const auto ativos = vivos();
        if (ativos.empty()) return;
        const auto listas = store_.dias();
        const std::vector<EnumDiaAtendimento> dias = DiaAtendimento::values();
        // Each live entry is copied to each day, so two periods give 14 entries. Fresh base fields
        // make every copy a record of its own, without the template's identity. The day lists and
        // the weekday values must be in the same order, as one index serves both.
        for (size_t i = 0; i < 7 && i < dias.size(); ++i)
            for (const auto& h : ativos) listas[i]->add(h->copyWith(BaseStoreFields(), dias[i]));
    });
}

HorarioAtendimentoController::HorarioAtendimentoController(CatalogoAmbiente ambiente)
    : config(ConfiguracaoCatalogoFactory::newStore()), a_(std::move(ambiente))
{
}

void HorarioAtendimentoController::load(const ConfiguracaoCatalogoStore& store)
{
    config = copia(store);
    changed = false;
    // A record that has been created keeps its hours as they are, even if there are none. Only a
    // new one without hours gets the default period on every day, and that doesn't count as a
    // change.
    if (config->base && config->base->dataHoraCriado) return;
    if (!config->horarios().empty()) return;
    const auto listas = config->dias();
    const std::vector<EnumDiaAtendimento> dias = DiaAtendimento::values();
    for (size_t i = 0; i < 7 && i < dias.size(); ++i) listas[i]->add(horarioPadrao(dias[i]));
}

bool HorarioAtendimentoController::setChanged()
{
    changed = true;
    return true;
}

std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> HorarioAtendimentoController::horarioPadrao(std::optional<EnumDiaAtendimento> dia) const
{
    auto h = std::make_shared<ConfiguracaoCatalogoHoraAtendimentoStore>();
    h->idConfiguracaoCatalogo = idDe(*config);
    h->diaDaSemana = dia;
    h->inicio = utilvano::TimeOfDayWithTimeZone(0, 0);
    // Ends at 23:59 because 00:00 would not be later than the start in the sense of depois.
    h->fim = utilvano::TimeOfDayWithTimeZone(23, 59);
    return h;
}

QCoro::Task<void> HorarioAtendimentoController::save()
{
    QCoro::Task<CatalogoStorePtr> salvando = salvarConfiguracaoCatalogo(a_.service, config->toDto());
    config = co_await std::move(salvando);
    // Cleared only once the save has returned; if it throws, the edits and the flag both remain.
    changed = false;
}

bool HorarioAtendimentoController::exibirMensagemLojaFechada() const
{
    return ConfiguracaoCatalogoService::exibirMensagemLojaFechadaCatalogoOnline(config->toDto());
}

// Gives, for example, "08:05 às 18:00", with "--:--" in place of a missing time.
QString HorarioAtendimentoController::texto(const ConfiguracaoCatalogoHoraAtendimentoStore& h)
{
    auto t = [](const std::optional<utilvano::TimeOfDayWithTimeZone>& v) {
        return v ? QTime(v->hour, v->minute).toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
    };
    return t(h.inicio.value()) + QStringLiteral(" às ") + t(h.fim.value());
}

// --- payment methods ---

FormasPagamentoController::FormasPagamentoController(CatalogoAmbiente ambiente, std::shared_ptr<IPagamentoAntecipadoCatalogo> antecipado)
    : configuracaoCatalogo(CatalogoStorePtr(ConfiguracaoCatalogoFactory::newStore())), a_(std::move(ambiente)),
      antecipado_(std::move(antecipado))
{
}

void FormasPagamentoController::load(const ConfiguracaoCatalogoStore& store)
{
    configuracaoCatalogo = copia(store);
    editado = false;
}

QCoro::Task<void> FormasPagamentoController::carregarPagamentoAntecipado()
{
    // Without a reader both flags keep their current values.
    if (!antecipado_) co_return;
    auto leitor = antecipado_;
    QCoro::Task<EstadoPagamentoAntecipado> lendo = Background::run([leitor] { return leitor->ler(); });
    const EstadoPagamentoAntecipado e = co_await std::move(lendo);
    action([&] {
        contaDigitalHabilitada = e.contaDigitalHabilitada;
        pixCatalogoHabilitado = e.pixCatalogoHabilitado;
    });
}

bool FormasPagamentoController::marcado(EnumCatalogoFormaPagamento forma) const
{
    const auto& l = configuracaoCatalogo.value()->formasPagamentoEntregaRetirada.items();
    return std::find(l.begin(), l.end(), forma) != l.end();
}

void FormasPagamentoController::marcar(EnumCatalogoFormaPagamento forma, bool valor)
{
    configuracaoCatalogo.peek()->formasPagamentoEntregaRetirada.modify([&](std::vector<EnumCatalogoFormaPagamento>& v) {
        // Removing first keeps the list free of duplicates: marking A in [A, B] gives [B, A], and
        // clearing a method that isn't there does nothing.
        std::erase(v, forma);
        if (valor) v.push_back(forma);
    });
    editado = true;
}

QCoro::Task<void> FormasPagamentoController::save()
{
    QCoro::Task<CatalogoStorePtr> salvando = salvarConfiguracaoCatalogo(a_.service, configuracaoCatalogo.peek()->toDto());
    configuracaoCatalogo = co_await std::move(salvando);
    editado = false;
}

// --- delivery options ---

OpcoesEntregaController::OpcoesEntregaController(CatalogoAmbiente ambiente)
    : config(ConfiguracaoCatalogoFactory::newStore()), a_(std::move(ambiente))
{
}

void OpcoesEntregaController::load(const ConfiguracaoCatalogoStore& store)
{
    config = copia(store);
    changed = false;
}

bool OpcoesEntregaController::setChanged()
{
    changed = true;
    return true;
}

QCoro::Task<void> OpcoesEntregaController::save()
{
    QCoro::Task<CatalogoStorePtr> salvando = salvarConfiguracaoCatalogo(a_.service, config->toDto());
    config = co_await std::move(salvando);
    changed = false;
}

// --- order options ---

OpcoesPedidoController::OpcoesPedidoController(CatalogoAmbiente ambiente, std::shared_ptr<IDispositivoClienteService> dispositivos,
                                               bool catalogo)
    : config(ConfiguracaoCatalogoFactory::newStore()), a_(std::move(ambiente)), dispositivos_(std::move(dispositivos)), catalogo_(catalogo)
{
}

QString OpcoesPedidoController::meuDispositivo() const { return a_.idDispositivo ? a_.idDispositivo() : QString(); }

// The store must not be null, as it's dereferenced at once. It's cloned before the first await, so
// the settings are ready while the devices are still being read.
QCoro::Task<void> OpcoesPedidoController::load(CatalogoStorePtr store)
{
    action([&] {
        isLoading = true;
        config = copia(*store);
        changed = false;
    });
    try {
        // Devices matter only with the centralised base active and a service present; otherwise
        // the list keeps what it had.
        if (base(a_) && dispositivos_) {
            auto servico = dispositivos_;
            QCoro::Task<std::vector<DispositivoClienteDto>> lendo = Background::run([servico] { return servico->getAll(); });
            dispositivos.set(co_await std::move(lendo));
        }
    } catch (...) {
        // A failed read loses only the device list; the settings copied above stay loaded.
        isLoading = false;
        throw;
    }
    isLoading = false;
}

bool OpcoesPedidoController::setChanged()
{
    changed = true;
    return true;
}

QCoro::Task<void> OpcoesPedidoController::save()
{
    QCoro::Task<CatalogoStorePtr> salvando = salvarConfiguracaoCatalogo(a_.service, config->toDto());
    config = co_await std::move(salvando);
    changed = false;
}

QCoro::Task<bool> OpcoesPedidoController::exibirMensagemLojaFechada()
{
    // Taken before the await, so the answer concerns the settings as they were when the question
    // was asked.
    const ConfiguracaoCatalogoDto dto = config->toDto();
    // The local checks come first, so the saved record is read only when a message is possible at
    // all.
    if (!catalogo_ || !ConfiguracaoCatalogoService::exibirMensagemLojaFechadaCatalogoOnline(dto)) co_return false;
    auto service = a_.service;
    QCoro::Task<std::optional<ConfiguracaoCatalogoDto>> lendo = Background::run([service] { return service->getFirst(); });
    const std::optional<ConfiguracaoCatalogoDto> salvo = co_await std::move(lendo);
    // A shop that already saved blocking without hours is not asked on every save.
    co_return !salvo || salvo->bloquearPedidosForaDoHorario != dto.bloquearPedidosForaDoHorario;
}
