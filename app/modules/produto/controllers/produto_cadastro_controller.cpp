/*
 * Runs the form in which a product is created, edited, cloned or deleted. load fills the side data
 * around the current product store and carregarConfiguracaoPadrao completes it with default unit,
 * group and tax settings; the setters then edit that store. The add-on groups live beside it in
 * complementos and follow the product's subgroup. save keeps a clone, gravar turns the product,
 * add-ons and photos into records and writes them, and a failure puts the clone back on the form.
 * Work handed to Background::run captures copies of the services and data it needs, not the
 * controller.
 */
#include "modules/produto/controllers/produto_cadastro_controller.h"

#include <QVariantList>

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {
// Absent, empty and whitespace-only text all count as blank, so an optional field can be tested
// without unwrapping it first.
bool cadastroVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
// The platforms whose own prices are switched off when a product becomes multi-flavour. A platform
// left out of this list would keep its separate price in setMultissaborHabilitado.
const EnumPlataformaVenda kPlataformas[] = {EnumPlataformaVenda::catalogoOnline, EnumPlataformaVenda::menuDigital,
                                            EnumPlataformaVenda::iFood};
}  // namespace

ProdutoCadastroController::ProdutoCadastroController(Servicos servicos)
    : ajusteEstoque(std::make_shared<ProdAjusteEstoqueStore>()), s_(std::move(servicos))
{
    // The other methods dereference produto without a null test, so a blank product has to be in
    // place from the start.
    produto = ProdutoStoreFactory::novo();
}

// An exception from any step is kept in falha and thrown again only at the end, so the loading
// flag is lowered and onAfterLoad still runs when a read fails.
QCoro::Task<void> ProdutoCadastroController::load()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        if (s_.dadosEmpresa) dadosEmpresa = s_.dadosEmpresa();
        if (s_.configPlataformas) {
            auto ler = s_.configPlataformas;
            QCoro::Task<ConfigPlataformasProduto> lendo = Background::run([ler] { return ler(); });
            const ConfigPlataformasProduto config = co_await std::move(lendo);
            // The online catalogue and the digital menu need the centralised base as well as their
            // own setting: with base false and catalogoOnlineHabilitado true,
            // catalogoOnlineAtivado ends up false. The iFood and label-scale flags depend on the
            // configuration alone.
            const bool base = s_.baseCentralizadaAtiva ? s_.baseCentralizadaAtiva() : BaseCentralizadaContext::ativada();
            action([&] {
                iFoodConfigurado = config.iFoodConfigurado;
                catalogoOnlineAtivado = base && config.catalogoOnlineHabilitado;
                menuDigitalHabilitado = base && config.menuDigitalHabilitado;
                codigoProdutoBalancaEtiquetadoraHabilitado = config.balancaEtiquetadoraHabilitada;
            });
        }
        co_await carregarConfiguracaoPadrao();
        // Taken after the awaits above, so the steps below work on the product that is current by
        // now.
        auto p = produto.peek();
        ajusteEstoque->setIdDispositivo(BaseCentralizadaContext::idDispositivo());
        if (p->base.id) ajusteEstoque->setIdProduto(*p->base.id);
        for (const auto& linha : p->precosPlataformas.items()) {
            // A row with a deletion date must not reach the setters below, because
            // setUsarPrecoDiferentePlataforma(true, ...) clears that date and would bring the
            // price back.
            if (linha->dataHoraDeletado.peek()) continue;
            // Replaying the stored price through the form's own setters marks the row as in use
            // and fills precoTexto. The row already exists, so neither call adds to the list being
            // walked. Both raise formChanged, which is one reason the flag is cleared at the end
            // of load.
            setUsarPrecoDiferentePlataforma(true, linha->plataformaVenda);
            setPrecoDiferentePlataforma(DoubleExtension::moneyWithoutSymbol(linha->precoVenda.peek()).trimmed(),
                                        linha->plataformaVenda);
        }
        // An id does not tell whether a product is stored, since a new one has an id too;
        // dataHoraCriado does. Without it there are no links in the database to read.
        if (p->base.dataHoraCriado && s_.composicao && p->base.id && p->multissabor.peek()) {
            // The record reads without its flavours; the form keeps them.
            auto composicao = s_.composicao;
            const QString id = *p->base.id;
            auto ler = [composicao, id] { return composicao->getByProdutoComposicao(id); };
            QCoro::Task<std::vector<ProdComposicaoItemDto>> lendo = Background::run(ler);
            std::vector<ProdComposicaoItemDto> sabores = co_await std::move(lendo);
            p->multissabor.peek()->produtosComposicao = SharedList<ProdComposicaoItemDto>(std::move(sabores));
        }
        if (p->base.dataHoraCriado && s_.foto && p->base.id) {
            auto fotos = s_.foto;
            const QString id = *p->base.id;
            auto ler = [fotos, id] { return fotos->getAllByIdProduto(id); };
            QCoro::Task<std::vector<ProdFotoDto>> lendo = Background::run(ler);
            const std::vector<ProdFotoDto> lidas = co_await std::move(lendo);
            std::vector<std::shared_ptr<ProdFotoStore>> stores;
            for (const ProdFotoDto& f : lidas) stores.push_back(ProdFotoStoreFactory::fromDto(f));
            p->fotos.set(std::move(stores));
            if (p->temFotos()) {
                const auto visiveis = p->fotosVisiveis();
                // The selected index counts positions among the visible photos, not in the full
                // list. The first one flagged as principal wins: with visible photos a, b and c,
                // and b and c flagged, the index is 1. With none flagged it stays 0.
                int principal = 0;
                for (size_t i = 0; i < visiveis.size(); ++i)
                    if (visiveis[i]->principal.peek()) {
                        principal = int(i);
                        break;
                    }
                p->setIndexFotoSelecionada(principal);
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    // Runs before formChanged is cleared, so whatever the callback fills in does not count as an
    // edit by the user.
    if (onAfterLoad) onAfterLoad();
    formChanged = false;
    if (falha) std::rethrow_exception(falha);
}

// Fills gaps only: a unit, group or origin the product already has is kept, so the method serves
// new and stored products alike. Errors are held back until isLoading is lowered, as in load.
QCoro::Task<void> ProdutoCadastroController::carregarConfiguracaoPadrao()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        possuiNFCe = s_.possuiNFCe ? s_.possuiNFCe() : false;
        auto unidades = s_.unidade;
        auto grupos = s_.grupo;
        struct Padroes {
            std::optional<ProdUnidadeDto> unidade;
            std::optional<ProdGrupoDto> grupo;
        };
        // Both defaults are read in one background trip. A service that is not set yields nullopt,
        // and the matching field is then left as it is.
        auto ler = [unidades, grupos] {
            return Padroes{unidades ? unidades->getUnidadePadrao() : std::nullopt,
                           grupos ? grupos->getGrupoPadrao() : std::nullopt};
        };
        QCoro::Task<Padroes> lendo = Background::run(ler);
        const Padroes padroes = co_await std::move(lendo);
        auto p = produto.peek();
        // The test is on the description, so a unit store that is present but carries no text
        // counts as not chosen yet.
        if (cadastroVazio(p->prodUnidade.peek()->descricao.peek()) && padroes.unidade)
            p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*padroes.unidade));
        // Goes through setGrupo rather than the product's own setter, so that a default group with
        // a single subgroup also brings in that subgroup and its add-ons.
        if (cadastroVazio(p->prodGrupo.peek()->descricao.peek()) && padroes.grupo)
            co_await setGrupo(ProdGrupoStoreFactory::fromDto(*padroes.grupo));
        if (!p->origemMercadoria.peek()) p->setOrigemMercadoria(&OrigemMercadoriaDto::lista().front());
        // Runs after the group step, which may have changed the subgroup, and selects the first
        // add-on group so the form opens with one to show.
        co_await carregarComplementos(true);
        // A product without its own ICMS code follows the company default; save writes null in
        // that case, so null is how the choice is stored. The argument is worked out before the
        // setter fills the field with the default.
        setIcmsConfigPadrao(p->sitTribIcms.peek() == nullptr);
        setPisCofinsConfigPadrao(p->sitTribPisCofins.peek() == nullptr);
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

// Switching the flag on overwrites the product's ICMS fields with the company default at once.
// Switching it off leaves those values in place as the starting point for manual entry.
void ProdutoCadastroController::setIcmsConfigPadrao(bool v)
{
    icmsConfigPadrao = v;
    atualizarIcmsPadrao();
}

void ProdutoCadastroController::setPisCofinsConfigPadrao(bool v)
{
    pisCofinsConfigPadrao = v;
    atualizarPisCofinsPadrao();
}

void ProdutoCadastroController::atualizarIcmsPadrao()
{
    // One short read of the one-row table.
    configuracaoFiscalPadraoDto = s_.configFiscal ? s_.configFiscal() : std::nullopt;
    // The configuration above is refreshed either way, but a product with its own tax setting must
    // not have it overwritten.
    if (!icmsConfigPadrao.peek()) return;
    auto p = produto.peek();
    const auto& d = configuracaoFiscalPadraoDto;
    // With no configuration row the code is cleared instead of keeping the previous one.
    p->setSitTribIcms(d ? d->sitTribIcms : nullptr);
    // The two effective-rate fields are copied only for code 500, and a missing one becomes 0: an
    // absent reduction with a rate of 18 sets 0 and 18. For other codes both fields keep what they
    // had.
    if (d && d->sitTribIcms && d->sitTribIcms->codigo == QLatin1String("500")) {
        p->setPRedBcEfetIcms(d->pRedBcEfetIcms.value_or(0));
        p->setPAliqEfetIcms(d->pAliqEfetIcms.value_or(0));
    }
}

void ProdutoCadastroController::atualizarPisCofinsPadrao()
{
    // Read again here because setPisCofinsConfigPadrao reaches this method without passing through
    // the ICMS one.
    configuracaoFiscalPadraoDto = s_.configFiscal ? s_.configFiscal() : std::nullopt;
    if (!pisCofinsConfigPadrao.peek()) return;
    produto.peek()->setSitTribPisCofins(configuracaoFiscalPadraoDto ? configuracaoFiscalPadraoDto->sitTribPisCofins : nullptr);
}

// The page's return value is not used. When it closes, both defaults are read again, and the
// product changes only where the matching default flag is on.
QCoro::Task<void> ProdutoCadastroController::acessarConfiguracaoFiscalPadrao()
{
    const QString rota = rotaConfiguracaoFiscalPadrao;
    const QVariantMap semArgumentos;
    QCoro::Task<QVariant> aberta = BuscaRota::push(rota, semArgumentos);
    co_await std::move(aberta);
    atualizarIcmsPadrao();
    atualizarPisCofinsPadrao();
}

// Changes the group and keeps the subgroup consistent with it: a subgroup that already belongs to
// the group stays, a sole subgroup is chosen automatically, and otherwise the user has to pick
// one.
QCoro::Task<void> ProdutoCadastroController::setGrupo(std::shared_ptr<ProdGrupoStore> grupo)
{
    auto p = produto.peek();
    const std::optional<QString> idGrupo = grupo->base.id;
    // Has to come before setSubGrupo, which compares the product's group with the subgroup's owner
    // and would otherwise fetch the group from the service again.
    p->setProdGrupo(grupo);
    if (p->prodSubgrupo.peek()->idProdGrupo == idGrupo) co_return;
    const auto vivos = grupo->subgrupos();
    // One subgroup leaves nothing to choose, so it is taken and its add-ons are loaded. With none,
    // or with two or more, the product gets a blank subgroup and the add-ons of the old one are
    // dropped.
    if (vivos.size() == 1) {
        co_await setSubGrupo(vivos.front());
    } else {
        p->setProdSubgrupo(ProdSubgrupoStoreFactory::novo());
        complementos.set({});
    }
}

// The subgroup decides the group: when it belongs to a different one, the owner is fetched and set
// too, so a subgroup can be picked before any group.
QCoro::Task<void> ProdutoCadastroController::setSubGrupo(std::shared_ptr<ProdSubgrupoStore> subgrupo)
{
    auto p = produto.peek();
    p->setProdSubgrupo(subgrupo);
    if (p->prodGrupo.peek()->base.id != subgrupo->idProdGrupo && s_.grupo) {
        auto grupos = s_.grupo;
        const std::optional<QString> id = subgrupo->idProdGrupo;
        auto ler = [grupos, id] { return grupos->getById(id); };
        QCoro::Task<std::optional<ProdGrupoDto>> lendo = Background::run(ler);
        const std::optional<ProdGrupoDto> dono = co_await std::move(lendo);
        if (dono) p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*dono));
    }
    // Loads the new subgroup's add-ons without selecting one; callers that want the first one
    // selected call carregarComplementos(true) themselves.
    co_await carregarComplementos(false);
}

// The add-on groups shown belong to the subgroup, so they leave the form together with the group.
void ProdutoCadastroController::clearProdGrupo()
{
    produto.peek()->clearProdGrupo();
    complementos.set({});
}

void ProdutoCadastroController::clearProdSubgrupo()
{
    produto.peek()->clearProdSubgrupo();
    complementos.set({});
}

// Replaces the add-on groups with those stored for the current subgroup, and keeps a copy of each
// as read for gravar to compare with later.
QCoro::Task<void> ProdutoCadastroController::carregarComplementos(bool selecionarPrimeiro)
{
    const std::optional<QString> id = produto.peek()->prodSubgrupo.peek()->base.id;
    // With no subgroup id or no service the list is left untouched, not emptied. Callers that need
    // it empty clear it first, as clonarProduto does.
    if (!id || !s_.complemento) co_return;
    auto service = s_.complemento;
    const QString idSubgrupo = *id;
    auto ler = [service, idSubgrupo] { return service->getByIdSubgrupo(idSubgrupo); };
    QCoro::Task<std::vector<ProdComplementoDto>> lendo = Background::run(ler);
    const std::vector<ProdComplementoDto> lidos = co_await std::move(lendo);
    // The subgroup may have changed while reading: only the answer for the current one counts.
    if (produto.peek()->prodSubgrupo.peek()->base.id != id) co_return;
    std::vector<std::shared_ptr<ProdComplementoStore>> stores;
    // Emptied together with the list it mirrors, so entries of the previous subgroup cannot take
    // part in gravar's comparison.
    complementosLidos_.clear();
    for (const ProdComplementoDto& c : lidos) {
        stores.push_back(ComplementoStoreFactory::fromDto(c));
        if (c.base.id) complementosLidos_[*c.base.id] = c;
    }
    complementos.set(std::move(stores));
    if (selecionarPrimeiro && complementos.size() > 0) selecionarComplemento(complementos.items().front());
}

// Removed groups stay in complementos with a deletion date, because gravar must still write the
// removal of stored ones. Name and type checks use this filtered list instead.
std::vector<std::shared_ptr<ProdComplementoStore>> ProdutoCadastroController::complementosVivos() const
{
    std::vector<std::shared_ptr<ProdComplementoStore>> out;
    for (const auto& c : complementos.items())
        if (!c->base.dataHoraDeletado) out.push_back(c);
    return out;
}

// Returns the first selected group, or null. It relies on selecionarComplemento and
// removerComplemento to keep at most one selected.
std::shared_ptr<ProdComplementoStore> ProdutoCadastroController::complementoSelecionado() const
{
    for (const auto& c : complementos.items())
        if (c->selecionado()) return c;
    return nullptr;
}

// The group must already be in complementos: the old selection is cleared first, and
// complementoSelecionado finds only groups in that list.
void ProdutoCadastroController::selecionarComplemento(const std::shared_ptr<ProdComplementoStore>& complemento)
{
    if (!complemento || complementoSelecionado() == complemento) return;
    action([&] {
        for (const auto& c : complementos.items()) c->setSelecionado(false);
        complemento->setSelecionado(true);
    });
}

// Writes the name with no check for duplicates; alterarComplemento makes that check before it
// calls this.
void ProdutoCadastroController::setComplementoNome(const QString& nome)
{
    if (auto c = complementoSelecionado()) c->nome = nome;
    formChanged = true;
}

void ProdutoCadastroController::setTipoComplemento(EnumTipoComplemento tipo)
{
    if (auto c = complementoSelecionado()) c->setTipoComplemento(tipo);
    formChanged = true;
}

// posicao counts removed items too, since they stay in the list: with A removed out of A, B and C,
// item C is still at 2. The item is only dated here; gravar later drops it if it was never stored,
// or writes its removal.
void ProdutoCadastroController::removeItem(size_t posicao)
{
    if (auto c = complementoSelecionado()) {
        if (posicao < c->itens.size()) {
            c->itens.items()[posicao]->base.dataHoraDeletado = QDateTime::currentDateTime();
            // The list object is the same: tell its readers it changed.
            c->itens.modify([](auto&) {});
        }
    }
    formChanged = true;
}

// Dates the selected group as deleted and moves the selection to the last group left. Removing B
// from A, B and C selects C; removing the only group leaves none selected.
void ProdutoCadastroController::removerComplemento()
{
    auto selecionado = complementoSelecionado();
    if (!selecionado) return;
    action([&] {
        selecionado->base.dataHoraDeletado = QDateTime::currentDateTime();
        selecionado->setSelecionado(false);
        // Taken after the deletion date is set, so the group just removed cannot be selected
        // again.
        const auto vivos = complementosVivos();
        if (!vivos.empty()) vivos.back()->setSelecionado(true);
        complementos.modify([](auto&) {});
    });
    formChanged = true;
}

// Reads 0 when no add-on group is selected, so the field can be shown without a separate check.
double ProdutoCadastroController::limiteMinimo() const
{
    auto c = complementoSelecionado();
    return c ? c->limiteMinimo() : 0;
}

void ProdutoCadastroController::setLimiteMinimo(double v)
{
    if (auto c = complementoSelecionado()) c->limiteMinimo = v;
}

double ProdutoCadastroController::limiteMaximo() const
{
    auto c = complementoSelecionado();
    return c ? c->limiteMaximo() : 0;
}

void ProdutoCadastroController::setLimiteMaximo(double v)
{
    if (auto c = complementoSelecionado()) c->limiteMaximo = v;
}

// A multi-flavour product has no separate platform prices, so turning it on switches all of them
// off. Turning it off again does not bring them back.
void ProdutoCadastroController::setMultissaborHabilitado(bool v)
{
    formChanged = true;
    produto.peek()->setMultissaborHabilitado(v);
    if (!v) return;
    for (EnumPlataformaVenda pl : kPlataformas) setUsarPrecoDiferentePlataforma(false, pl);
}

// The link is taken out of the list with no deletion date. gravar reads the stored links again and
// passes them beside the current ones, so the difference is still there to be worked out at save
// time.
void ProdutoCadastroController::removerSabor(size_t posicao)
{
    formChanged = true;
    auto m = produto.peek()->multissabor.peek();
    if (!m || posicao >= size_t(m->produtosComposicao.size())) return;
    m->produtosComposicao.items().erase(m->produtosComposicao.items().begin() + std::ptrdiff_t(posicao));
}

// Opens the product picker with the current flavours ticked and applies only the differences. With
// flavours A and B, unticking A and ticking C removes A's link, leaves B's link alone and adds one
// for C.
QCoro::Task<void> ProdutoCadastroController::selecionarProdutosMultissabor()
{
    auto p = produto.peek();
    ProdutoSelecionarDto dto;
    dto.titulo = QStringLiteral("Produtos");
    dto.instrucao = QStringLiteral("Selecione os produtos para formar os sabores.");
    // Links that carry no product cannot be shown in the picker and are skipped here; the removal
    // step below leaves them in the list as well.
    if (auto m = p->multissabor.peek())
        for (const ProdComposicaoItemDto& l : m->produtosComposicao)
            if (l.produtoItem) dto.selecionados.push_back(std::make_shared<ProdutoSelecionarStore>(*l.produtoItem, true, true));
    // The product as it stands on the form, unsaved edits included. It goes in as the base and
    // also in ignorados, so the picker can leave it out as a flavour of itself.
    const ProdutoDto editado = p->toDto();
    dto.produtoBase = editado;
    dto.exibirMultissabor = false;
    dto.ignorados = {editado};
    const QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(dto)}};
    const QString path = Routing().module(QStringLiteral("produto")).page(QStringLiteral("selecionar")).to();
    const QVariant r = co_await BuscaRota::push(path, args);
    // A page closed without a result gives an invalid variant, and a result of another type would
    // convert to an empty list. Either way the flavours stay as they were.
    if (!r.isValid() || r.metaType() != QMetaType::fromType<ProdutoSelecionarLista>()) co_return;
    const ProdutoSelecionarLista linhas = r.value<ProdutoSelecionarLista>();
    // Looked up again, because the form's product or its multi-flavour part may have changed while
    // the page was open.
    auto m = produto.peek()->multissabor.peek();
    if (!m) co_return;
    for (const auto& l : linhas) {
        if (l->selecionado.peek()) continue;
        // Matches on the product's id rather than the link's, since the picker returns products. A
        // row that never was a flavour simply matches nothing.
        std::erase_if(m->produtosComposicao.items(), [&](const ProdComposicaoItemDto& c) {
            return c.produtoItem && c.produtoItem->base.id == l->produto.base.id;
        });
    }
    for (const auto& l : linhas) {
        // Rows that started out selected already have a link, and adding another would list the
        // flavour twice.
        if (!l->selecionado.peek() || l->iniciouSelecionado) continue;
        ProdComposicaoItemDto c;
        // Gives the link base fields of its own, so that it is a separate row from the product it
        // points to.
        c.base = BaseStoreFields().toBaseDtoFields();
        c.idProdutoComposto = produto.peek()->base.id;
        c.produtoItem = std::make_shared<ProdutoDto>(l->produto);
        c.qtd = 1;
        m->produtosComposicao.append(std::move(c));
    }
    formChanged = true;
}

namespace {
// What the form can change in an add-on group and its items.
bool mesmoComplemento(const ProdComplementoDto& a, const ProdComplementoDto& b)
{
    // Deletion is compared by presence, not by time. The subgroup takes part because gravar stamps
    // the current one on each group, so a group that moved to another subgroup counts as changed.
    // Checking the sizes here lets the loop below index both lists.
    if (a.nome != b.nome || a.limiteMinimo != b.limiteMinimo || a.limiteMaximo != b.limiteMaximo ||
        a.tipoComplemento != b.tipoComplemento || a.base.dataHoraDeletado.has_value() != b.base.dataHoraDeletado.has_value() ||
        a.idProdSubgrupo != b.idProdSubgrupo || a.itens.size() != b.itens.size())
        return false;
    // Items are compared position by position, so the same items in another order count as a
    // change.
    for (qsizetype i = 0; i < a.itens.size(); ++i) {
        const ProdComplementoItemDto& x = a.itens.items()[size_t(i)];
        const ProdComplementoItemDto& y = b.itens.items()[size_t(i)];
        if (x.base.id != y.base.id || x.descricao != y.descricao || x.preco != y.preco ||
            x.base.dataHoraDeletado.has_value() != y.base.dataHoraDeletado.has_value())
            return false;
    }
    return true;
}

// Comparison key for names: " Bacon " and "BACON" give the same key, and an absent name gives the
// empty one.
QString chaveComplemento(const std::optional<QString>& t) { return t.value_or(QString()).trimmed().toUpper(); }
// The two types, dough and crust, of which the add-on list may hold only one live group each.
bool tipoUnico(EnumTipoComplemento t) { return t == EnumTipoComplemento::massa || t == EnumTipoComplemento::borda; }
}  // namespace

// Both checks run before anything is created, so a refused name or type leaves the list and the
// selection as they were. Only live groups are checked, so the name of a removed group can be used
// again.
void ProdutoCadastroController::adicionarComplemento(const QString& nome, EnumTipoComplemento tipo)
{
    const auto vivos = complementosVivos();
    for (const auto& c : vivos)
        if (chaveComplemento(c->nome.peek()) == chaveComplemento(nome))
            throw AppException(QStringLiteral("Complemento já inserido."));
    if (tipoUnico(tipo))
        for (const auto& c : vivos)
            if (c->tipoComplemento.peek() == tipo)
                throw AppException(QStringLiteral("Complemento do tipo %1 já inserido.").arg(descricaoTipoComplemento(tipo)));
    auto novo = std::make_shared<ProdComplementoStore>();
    // The subgroup may not be stored yet; gravar replaces this id with the one the subgroup has
    // after it is saved.
    novo->idProdSubgrupo = produto.peek()->prodSubgrupo.peek()->base.id;
    novo->nome = nome;
    novo->setTipoComplemento(tipo);
    // Added before it is selected, because the selection is looked up inside this list.
    complementos.add(novo);
    selecionarComplemento(novo);
    formChanged = true;
}

// Applies the rules of adicionarComplemento, but leaves the selected group out of its own check,
// so changing "Molhos" to "molhos" is accepted. The setters come last, so a refused change alters
// nothing.
void ProdutoCadastroController::alterarComplemento(const QString& nome, EnumTipoComplemento tipo)
{
    auto alvo = complementoSelecionado();
    const auto vivos = complementosVivos();
    for (const auto& c : vivos)
        if (c != alvo && chaveComplemento(c->nome.peek()) == chaveComplemento(nome))
            throw AppException(QStringLiteral("Já existe um complemento com essa descrição."));
    if (tipoUnico(tipo))
        for (const auto& c : vivos)
            if (c != alvo && c->tipoComplemento.peek() == tipo)
                throw AppException(QStringLiteral("Já existe um complemento do tipo %1.").arg(descricaoTipoComplemento(tipo)));
    setComplementoNome(nome);
    setTipoComplemento(tipo);
}

// A null item adds a new one to the selected group; otherwise the given item is changed in place.
// That item must come from the selected group, as it is this group's list that is told of the
// change.
void ProdutoCadastroController::salvarItemComplemento(const std::shared_ptr<ProdComplementoItemStore>& item,
                                                      const QString& descricao, const QString& precoTexto)
{
    formChanged = true;
    auto grupo = complementoSelecionado();
    if (!grupo) return;
    // A blank price means 0. It is converted before anything is changed, so a conversion that
    // throws leaves the item as it was.
    const double preco = precoTexto.trimmed().isEmpty() ? 0 : StringExtension::convertToDouble(precoTexto);
    for (const auto& i : grupo->itens.items())
        if (i != item && !i->base.dataHoraDeletado && chaveComplemento(i->descricao.peek()) == chaveComplemento(descricao))
            throw AppException(QStringLiteral("Já existe um item com essa descrição."));
    if (item) {
        action([&] {
            item->descricao = descricao;
            item->preco = preco;
        });
        grupo->itens.modify([](auto&) {});
        return;
    }
    grupo->itens.add(std::make_shared<ProdComplementoItemStore>(ProdComplementoItemStore::Campos{
        .descricao = descricao,
        .idComplemento = grupo->base.id,
        .preco = preco,
    }));
}

// A search that ends without a choice returns null and leaves the product's unit unchanged.
QCoro::Task<std::shared_ptr<ProdUnidadeStore>> ProdutoCadastroController::selecionarUnidade()
{
    auto buscando = ProdutoBusca::buscarUnidade();
    std::shared_ptr<ProdUnidadeStore> store = co_await std::move(buscando);
    if (store) produto.peek()->setProdUnidade(store);
    co_return store;
}

// The choice passes through setGrupo, so the subgroup and the add-ons follow the new group before
// the store is returned.
QCoro::Task<std::shared_ptr<ProdGrupoStore>> ProdutoCadastroController::selecionarGrupo()
{
    auto buscando = ProdutoBusca::buscarGrupo();
    std::shared_ptr<ProdGrupoStore> store = co_await std::move(buscando);
    if (store) co_await setGrupo(store);
    co_return store;
}

// The current group is handed to the search. The choice passes through setSubGrupo, which may
// change the group as well.
QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> ProdutoCadastroController::selecionarSubgrupo()
{
    auto buscando = ProdutoBusca::buscarSubgrupo(produto.peek()->prodGrupo.peek(), std::static_pointer_cast<IProdGrupoService>(s_.grupo));
    std::shared_ptr<ProdSubgrupoStore> store = co_await std::move(buscando);
    if (store) co_await setSubGrupo(store);
    co_return store;
}

// Replaces the form's product with a copy of one the user picks. The copy gets its own id, and its
// prices, flavours and photos are built as new rows. Leaving the search without a choice throws,
// so the caller can show the message.
QCoro::Task<void> ProdutoCadastroController::clonarProduto()
{
    if (rotaBuscaProduto.isEmpty()) throw AppException(QStringLiteral("Nenhum produto selecionado para clonar."));
    QVariantMap argumentos = argumentosBuscaProduto;
    argumentos[QStringLiteral("visibilityFloatActionButton")] = false;
    const QString path = rotaBuscaProduto;
    const std::optional<ProdutoDto> escolhido = co_await BuscaRota::selecionar<ProdutoDto>(path, argumentos);
    if (!escolhido) throw AppException(QStringLiteral("Nenhum produto selecionado para clonar."));
    ProdutoDto base = *escolhido;
    auto novo = ProdutoStoreFactory::fromDto(base);
    // Fresh base fields give the copy its own identity; the price, flavour and photo rows built
    // below all point to this new id.
    novo->base = BaseStoreFields();
    const QString id = *novo->base.id;
    // Barcodes, stock adjustments, the product code, the iFood id and the scale code belong to the
    // source product, so the copy starts without them.
    novo->codigosBarras->set({});
    novo->ajustesEstoques->set({});
    novo->qtdEstoqueInicial = 0;
    novo->codigoProduto = std::nullopt;
    novo->idProdutoIFood = std::nullopt;
    novo->codigoProdutoBalancaEtiquetadora = std::nullopt;
    novo->codigoProdutoBalancaEtiquetadoraHabilitado = false;
    // The rows copied from the source still carry its identity, so new ones are built that keep
    // only the platform and the price.
    std::vector<std::shared_ptr<ProdPrecoPlataformaStore>> precos;
    for (const auto& p : novo->precosPlataformas.items()) {
        auto linha = std::make_shared<ProdPrecoPlataformaStore>();
        linha->idProduto = id;
        linha->plataformaVenda = p->plataformaVenda;
        linha->precoVenda = p->precoVenda.peek();
        // Needed for the row to survive: save drops rows that are neither in use nor stored, and
        // these are not stored yet.
        linha->usarPrecoDiferente = true;
        precos.push_back(linha);
    }
    novo->precosPlataformas.set(std::move(precos));
    // The flavours are read through the service, because the picked record comes without them.
    // Each becomes a new link that keeps the flavour's product and quantity.
    if (base.prodMultissabor && s_.composicao && base.base.id) {
        // The flavours as new links of the new product.
        auto composicao = s_.composicao;
        const QString origem = *base.base.id;
        auto ler = [composicao, origem] { return composicao->getByProdutoComposicao(origem); };
        QCoro::Task<std::vector<ProdComposicaoItemDto>> lendo = Background::run(ler);
        const std::vector<ProdComposicaoItemDto> sabores = co_await std::move(lendo);
        auto multi = std::make_shared<ProdMultissaborDto>();
        multi->idProduto = id;
        multi->limiteSabores = base.prodMultissabor->limiteSabores;
        multi->formaCalculoMultissabor = base.prodMultissabor->formaCalculoMultissabor;
        for (const ProdComposicaoItemDto& l : sabores) {
            ProdComposicaoItemDto c;
            c.idProdutoComposto = id;
            c.produtoItem = l.produtoItem;
            c.qtd = l.qtd;
            multi->produtosComposicao.append(c);
        }
        novo->setMultissabor(multi);
        novo->multissaborHabilitado = true;
        novo->setTipoProdutoComposicao(EnumTipoProdutoComposicao::multissabor);
    }
    if (s_.foto && base.base.id) {
        auto fotos = s_.foto;
        const QString origem = *base.base.id;
        auto ler = [fotos, origem] { return fotos->getAllByIdProduto(origem); };
        QCoro::Task<std::vector<ProdFotoDto>> lendo = Background::run(ler);
        const std::vector<ProdFotoDto> lidas = co_await std::move(lendo);
        std::vector<std::shared_ptr<ProdFotoStore>> copias;
        int principal = 0;
        for (const ProdFotoDto& f : lidas) {
            if (f.principal && copias.empty()) principal = 0;
            copias.push_back(std::make_shared<ProdFotoStore>(std::nullopt, f.foto.value_or(QByteArray()), id, f.principal));
        }
        novo->fotos.set(std::move(copias));
        novo->setIndexFotoSelecionada(novo->temFotos() ? principal : 0);
    }
    // The adjustment store belongs to the controller and outlives the change of product, so it has
    // to be pointed at the copy's id.
    ajusteEstoque->setIdProduto(id);
    novo->setQtdEstoque(base.qtdEstoque);
    // The swap comes after the flavours and photos are read, so a failure in either read leaves
    // the previous product on the form.
    produto = novo;
    // Cleared by hand, because carregarComplementos returns without touching the list when the
    // copy's subgroup has no id.
    complementos.set({});
    co_await carregarComplementos(true);
    // Same rule as on load: a copy without its own tax code follows the company default.
    setIcmsConfigPadrao(novo->sitTribIcms.peek() == nullptr);
    setPisCofinsConfigPadrao(novo->sitTribPisCofins.peek() == nullptr);
    setJaFoiClonado();
}

// Also returns a row marked as deleted, so that switching a platform price back on revives that
// row instead of adding a second one. usarPrecoDiferente is the method that asks whether a row is
// in use.
std::shared_ptr<ProdPrecoPlataformaStore> ProdutoCadastroController::linhaPlataforma(EnumPlataformaVenda plataforma) const
{
    for (const auto& l : produto.peek()->precosPlataformas.items())
        if (l->plataformaVenda == plataforma) return l;
    return nullptr;
}

bool ProdutoCadastroController::usarPrecoDiferente(EnumPlataformaVenda plataforma) const
{
    for (const auto& l : produto()->precosPlataformas.items())
        if (l->plataformaVenda == plataforma && l->emUso()) return true;
    return false;
}

// A platform that is neither iFood nor the online catalogue is treated as the digital menu, here
// and in vendidoNaPlataforma. A new platform would need its own branch in both.
void ProdutoCadastroController::setVendidoNaPlataforma(EnumPlataformaVenda plataforma, bool v)
{
    action([&] {
        auto p = produto.peek();
        if (plataforma == EnumPlataformaVenda::iFood) p->setVendidoNoIFood(v);
        else if (plataforma == EnumPlataformaVenda::catalogoOnline) p->setVendidoNoCatalogo(v);
        else p->setExibidoNoMenuDigital(v);
        // Off the platform, its own price goes too.
        if (!v) setUsarPrecoDiferentePlataforma(false, plataforma);
        formChanged = true;
    });
}

bool ProdutoCadastroController::vendidoNaPlataforma(EnumPlataformaVenda plataforma) const
{
    auto p = produto();
    if (plataforma == EnumPlataformaVenda::iFood) return p->vendidoNoIFood();
    if (plataforma == EnumPlataformaVenda::catalogoOnline) return p->vendidoNoCatalogo();
    return p->exibidoNoMenuDigital();
}

// Switching on revives the platform's row with the price it held, or creates one that starts from
// the product's price. Switching off erases a row never stored and dates a stored one. With a base
// price of 10 and a platform price of 12, off and on again gives 12 if the row was stored and 10
// if it was not.
void ProdutoCadastroController::setUsarPrecoDiferentePlataforma(bool usar, EnumPlataformaVenda plataforma)
{
    auto p = produto.peek();
    // This shared pointer keeps the row alive after it is erased from the list, as the flag is
    // still written to it further down.
    auto linha = linhaPlataforma(plataforma);
    formChanged = true;
    if (linha) {
        if (usar) {
            linha->setDataHoraDeletado(std::nullopt);
        } else {
            if (!linha->base.dataHoraCriado) {
                p->precosPlataformas.modify([&](auto& v) { std::erase(v, linha); });
            } else {
                linha->setDataHoraDeletado(QDateTime::currentDateTime());
            }
            // With the separate price off, the field goes back to showing the product's own price.
            precoTexto[plataforma] = DoubleExtension::moneyWithoutSymbol(p->precoVenda.peek()).trimmed();
        }
        linha->usarPrecoDiferente = usar;
        // The field shows the price the row now holds, so a save never meets an empty field.
        if (usar) precoTexto[plataforma] = DoubleExtension::moneyWithoutSymbol(linha->precoVenda.peek()).trimmed();
    } else if (usar) {
        auto nova = std::make_shared<ProdPrecoPlataformaStore>();
        nova->idProduto = p->base.id;
        nova->plataformaVenda = plataforma;
        nova->precoVenda = p->precoVenda.peek();
        nova->usarPrecoDiferente = true;
        p->precosPlataformas.add(nova);
        precoTexto[plataforma] = DoubleExtension::moneyWithoutSymbol(nova->precoVenda.peek()).trimmed();
    }
}

// Keeps the typed text and, when it converts, stores the number in the platform's row, creating
// the row if there is none.
void ProdutoCadastroController::setPrecoDiferentePlataforma(const QString& texto, EnumPlataformaVenda plataforma)
{
    auto p = produto.peek();
    auto linha = linhaPlataforma(plataforma);
    formChanged = true;
    // The text is kept exactly as typed, before any conversion, so the field does not rewrite
    // itself under the user's hands.
    precoTexto[plataforma] = texto;
    // An emptied or malformed text leaves the price as it was; the field's check refuses it.
    if (texto.trimmed().isEmpty()) return;
    double valor = 0;
    try {
        valor = StringExtension::convertToDouble(texto);
    } catch (...) {
        return;
    }
    if (linha) {
        linha->precoVenda = valor;
    } else {
        auto nova = std::make_shared<ProdPrecoPlataformaStore>();
        nova->idProduto = p->base.id;
        nova->plataformaVenda = plataforma;
        nova->precoVenda = valor;
        p->precosPlataformas.add(nova);
    }
}

QString ProdutoCadastroController::codigoBarrasPrincipal() const
{
    for (const auto& c : produto.peek()->codigosBarras->items())
        if (!c->base.dataHoraDeletado) return c->codigoBarra.peek().value_or(QString());
    return {};
}

// Replaces the first live barcode with the trimmed text and leaves the other codes alone. Removed
// codes are passed over when looking for the one to replace.
void ProdutoCadastroController::setCodigoBarrasPrincipal(const QString& codigo)
{
    auto p = produto.peek();
    const QString texto = codigo.trimmed();
    std::shared_ptr<ProdCodBarrasStore> atual;
    for (const auto& c : p->codigosBarras->items())
        if (!c->base.dataHoraDeletado) {
            atual = c;
            break;
        }
    // Entering the same code again must not retire the row and write an identical one.
    if (atual && atual->codigoBarra.peek().value_or(QString()) == texto) return;
    if (atual) {
        // A stored code is retired and a new row written, so its history stays.
        if (atual->base.dataHoraCriado) atual->base.dataHoraDeletado = QDateTime::currentDateTime();
        else p->codigosBarras->modify([&](auto& v) { std::erase(v, atual); });
    }
    // A blank text ends here: the old code has been removed and nothing takes its place.
    if (texto.isEmpty()) return;
    auto novo = std::make_shared<ProdCodBarrasStore>();
    novo->codigoBarra = texto;
    novo->idProduto = p->base.id;
    p->codigosBarras->add(novo);
}

// The code is taken by value because the coroutine may outlive the caller's string while it waits.
// It throws when an active product already has the code, and checks nothing when there is no
// product service.
QCoro::Task<void> ProdutoCadastroController::validarCodigoBarras(QString codigo)
{
    auto service = s_.produto;
    if (!service) co_return;
    auto ler = [service, codigo] { return service->existsProdutoAtivo(codigo); };
    QCoro::Task<bool> lendo = Background::run(ler);
    const bool existe = co_await std::move(lendo);
    if (existe) throw AppException(QStringLiteral("Código de barras já cadastrado."));
}

// Adds the code without looking for duplicates; validarCodigoBarras is a separate call and has to
// be awaited before this one.
void ProdutoCadastroController::adicionarCodigoBarras(const QString& codigo)
{
    auto p = produto.peek();
    auto novo = std::make_shared<ProdCodBarrasStore>();
    novo->codigoBarra = codigo;
    novo->idProduto = p->base.id;
    p->codigosBarras->add(novo);
}

// Rows are matched by id, so a different store object for the same code works too. The row is
// dated rather than erased, so it is still in the list when the product is saved.
void ProdutoCadastroController::removerProdCodBarras(const std::shared_ptr<ProdCodBarrasStore>& codigo)
{
    if (!codigo) return;
    auto p = produto.peek();
    p->codigosBarras->modify([&](auto& lista) {
        for (const auto& c : lista)
            if (c->base.id == codigo->base.id) c->base.dataHoraDeletado = QDateTime::currentDateTime();
    });
}

// Keeps the list's order, so the first entry is the code that codigoBarrasPrincipal returns.
std::vector<std::shared_ptr<ProdCodBarrasStore>> ProdutoCadastroController::codigosBarrasVivos() const
{
    std::vector<std::shared_ptr<ProdCodBarrasStore>> out;
    for (const auto& c : produto.peek()->codigosBarras->items())
        if (!c->base.dataHoraDeletado) out.push_back(c);
    return out;
}

// Validates the product, strips what must not be stored, writes everything through gravar and then
// rebuilds the form from the stored record. If a step throws, the product goes back to the clone
// and the exception reaches the caller.
QCoro::Task<void> ProdutoCadastroController::save()
{
    auto p = produto.peek();
    // Cloned before the first change, since the steps below erase price rows and blank the tax
    // fields of the live product. After a failure the user must find the form as it was before the
    // save.
    auto copia = p->clone();
    std::exception_ptr falha;
    try {
        // Rows of platforms without a price of their own that never reached the database.
        p->precosPlataformas.modify([](auto& v) {
            std::erase_if(v, [](const auto& l) { return !l->usarPrecoDiferente.peek() && !l->base.dataHoraCriado; });
        });
        if (p->base.dataHoraDeletado) throw AppException(QStringLiteral("Não é possível editar um produto deletado"));
        if (p->tipoProdutoComposicao.peek() == EnumTipoProdutoComposicao::multissabor &&
            (!p->multissabor.peek() || p->multissabor.peek()->produtosComposicao.empty()))
            throw AppException(QStringLiteral("Informe pelo menos um produto para o multissabor."));
        // Following the default is stored as no code and zero rates, not as a copy of today's
        // default, so the product picks up later changes to the company setting.
        // carregarConfiguracaoPadrao turns the null back into the flag.
        if (icmsConfigPadrao.peek()) {
            p->setSitTribIcms(nullptr);
            p->setPRedBcEfetIcms(0);
            p->setPAliqEfetIcms(0);
        }
        if (pisCofinsConfigPadrao.peek()) p->setSitTribPisCofins(nullptr);
        Gravado g = co_await gravar(copia);
        ProdutoDto& gravado = g.produto;
        // The groups written come back as stored; those left alone stay as they are.
        std::map<QString, const ProdComplementoDto*> escritos;
        // The map points into g.complementos, so that vector must not change while the map is in
        // use.
        for (const ProdComplementoDto& c : g.complementos)
            if (c.base.id) escritos[*c.base.id] = &c;
        std::vector<std::shared_ptr<ProdComplementoStore>> stores;
        for (const auto& c : complementos.items()) {
            auto e = c->base.id ? escritos.find(*c->base.id) : escritos.end();
            stores.push_back(e != escritos.end() ? ComplementoStoreFactory::fromDto(*e->second) : c);
        }
        complementos.set(std::move(stores));
        // The form moves on to a store built from the stored record, so a further save sees rows
        // that exist instead of inserting them again.
        p = ProdutoStoreFactory::fromDto(gravado);
        produto = p;
        // Removed only after the store was built from the full record. The copy kept in salvo, the
        // list and the caller of the form receive just the live platform prices.
        gravado.precosPlataforma.items().erase(
            std::remove_if(gravado.precosPlataforma.begin(), gravado.precosPlataforma.end(),
                           [](const ProdPrecoPlataformaDto& l) { return l.base.dataHoraDeletado.has_value(); }),
            gravado.precosPlataforma.end());
        salvo = gravado;
        // The second argument tells the list that this is a change; deleteRecord passes true for a
        // removal.
        if (s_.lista) s_.lista->notifyOnDataChanged(gravado, false);
        formChanged = false;
        if (ui) ui->close(QVariant::fromValue(gravado));
        co_return;
    } catch (...) {
        falha = std::current_exception();
    }
    // By now the clone may hold the unit, group and subgroup that gravar managed to store, which
    // is what makes a retry possible.
    produto = copia;
    std::rethrow_exception(falha);
}

// Stores a new unit and a new subgroup first, then collects the product, add-ons and photos into
// plain records and hands them to one background job. That job does the remote saves and then the
// local transaction. copia is the product the form returns to on failure, and it is updated along
// the way.
QCoro::Task<ProdutoCadastroController::Gravado> ProdutoCadastroController::gravar(std::shared_ptr<ProdutoStore> copia)
{
    auto p = produto.peek();
    // A new unit and a new group are stored on their own first. Once stored they stay stored,
    // so the copy the form goes back to after a failure holds them as stored too: a retry must
    // not insert them again.
    if (!p->prodUnidade.peek()->base.dataHoraCriado && s_.unidade) {
        auto unidades = s_.unidade;
        ProdUnidadeDto unidade = p->prodUnidade.peek()->toDto();
        auto salvar = [unidades, unidade]() mutable { return unidades->saveOrUpdate(unidade); };
        QCoro::Task<ProdUnidadeDto> salvando = Background::run(salvar);
        const ProdUnidadeDto salva = co_await std::move(salvando);
        auto store = ProdUnidadeStoreFactory::fromDto(salva);
        p->setProdUnidade(store);
        copia->setProdUnidade(store);
    }
    // A new subgroup is stored through its group, which is saved with its whole list of subgroups.
    // This covers a new group as well as a new subgroup in an existing one.
    if (!p->prodSubgrupo.peek()->base.dataHoraCriado && s_.grupo) {
        auto grupos = s_.grupo;
        ProdGrupoDto grupo = p->prodGrupo.peek()->toDto();
        // Remembered because the saved group comes back as a new record, and the subgroup is found
        // in it again by this description.
        const std::optional<QString> nomeSubgrupo = p->prodSubgrupo.peek()->descricao.peek();
        // The subgroup typed on this form joins its group's list when it is not there yet.
        bool presente = false;
        for (const ProdSubgrupoDto& s : grupo.prodSubgrupos)
            if (s.base.id == p->prodSubgrupo.peek()->base.id) presente = true;
        if (!presente) {
            ProdSubgrupoDto novo = p->prodSubgrupo.peek()->toDto();
            novo.idProdGrupo = grupo.base.id;
            grupo.prodSubgrupos.append(novo);
        }
        auto salvar = [grupos, grupo]() mutable { return grupos->saveOrUpdate(grupo); };
        QCoro::Task<ProdGrupoDto> salvando = Background::run(salvar);
        const ProdGrupoDto salvo = co_await std::move(salvando);
        auto grupoStore = ProdGrupoStoreFactory::fromDto(salvo);
        std::shared_ptr<ProdSubgrupoStore> subgrupo = ProdSubgrupoStoreFactory::novo();
        for (const auto& s : grupoStore->subgruposOriginal.items())
            if (s->descricao.peek() == nomeSubgrupo) {
                subgrupo = s;
                break;
            }
        p->setProdGrupo(grupoStore);
        p->setProdSubgrupo(subgrupo);
        copia->setProdGrupo(grupoStore);
        copia->setProdSubgrupo(subgrupo);
    }

    // An adjustment row is written unless the adjustment is 0 and the product has no adjustments
    // yet. An adjustment of 3 on an empty list gives one row of 3; 0 on an empty list gives none.
    const double ajuste = p->valorAjusteEstoque();
    if (!(ajuste == 0 && p->ajustesEstoques->items().empty())) {
        ajusteEstoque->setQtdAjuste(ajuste);
        if (p->base.id) ajusteEstoque->setIdProduto(*p->base.id);
        // Replaces the whole list, so the record carries at most one adjustment and the background
        // job needs to look only at the front.
        p->ajustesEstoques->set({ajusteEstoque});
    }
    ProdutoDto registro = p->toDto();
    // The add-on groups belong to the product's subgroup as it is stored now. A group or item
    // removed before it was ever stored has nothing to write.
    registro.complementos = SharedList<ProdComplementoDto>();
    // Read only now, because storing the subgroup above may have put a different store, with its
    // own id, on the product.
    const std::optional<QString> idSubgrupo = p->prodSubgrupo.peek()->base.id;
    for (const auto& c : complementos.items()) {
        if (c->base.dataHoraDeletado && !c->base.dataHoraCriado) continue;
        ProdComplementoDto dto = c->toDto();
        dto.idProdSubgrupo = idSubgrupo;
        const bool grupoRemovido = dto.base.dataHoraDeletado.has_value();
        // When the group itself is removed, all its items that were never stored go with it. A
        // removed group with stored item A and new item B is written with A only.
        std::erase_if(dto.itens.items(), [grupoRemovido](const ProdComplementoItemDto& i) {
            return (grupoRemovido || i.base.dataHoraDeletado) && !i.base.dataHoraCriado;
        });
        for (ProdComplementoItemDto& i : dto.itens) i.idComplemento = dto.base.id;
        // A stored group the form left as it was read is not written again.
        if (c->base.dataHoraCriado && dto.base.id) {
            // The comparison comes after the clean-up above, so an item added and removed again
            // before saving leaves the group equal to the copy read, and it is skipped.
            auto lido = complementosLidos_.find(*dto.base.id);
            if (lido != complementosLidos_.end() && mesmoComplemento(lido->second, dto)) continue;
        }
        registro.complementos.append(std::move(dto));
    }
    // Photos travel beside the product record because they are saved through their own service.
    std::vector<ProdFotoDto> fotos;
    for (const auto& f : p->fotos.items()) fotos.push_back(f->toDto());

    // Judged on the clone, from the form's flag or an iFood id already assigned. A product just
    // taken off sale there still has its id, so iFood must still hear about the change.
    const bool eraVendidoNoIFood = copia->vendidoNoIFood.peek() || !cadastroVazio(copia->idProdutoIFood.peek());
    // The links stored before this save, when the product was opened as a multi-flavour one.
    std::optional<QString> idMultissaborAberto;
    // A product opened as multi-flavour and now plain still has links in the database. This id
    // lets the job read them even though the record no longer has flavours.
    if (registroAbertura && registroAbertura->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor &&
        registroAbertura->base.dataHoraCriado)
        idMultissaborAberto = registroAbertura->base.id;
    Servicos s = s_;
    auto transacao = [s, registro, fotos, eraVendidoNoIFood, idMultissaborAberto]() mutable {
        // Remote halves first, outside the transaction.
        auto produtoRemoto = s.produto->saveRemote(registro);
        const QString idProduto = produtoRemoto.record.base.id.value_or(QString());
        const bool multissabor = produtoRemoto.record.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor;
        std::optional<ProdComposicaoItemService::Gravacao> sabores;
        std::vector<ProdComposicaoItemDto> gravados;
        // Multi-flavour products of the marketplace that use this plain product as a flavour.
        std::vector<ProdutoDto> multissaboresIFood;
        if (s.composicao) {
            std::vector<ProdComposicaoItemDto> atuais;
            // The stored links are passed together with the current ones. For a product that is
            // now plain, atuais stays empty while gravados holds what was there before.
            if (idMultissaborAberto) gravados = s.composicao->getByProdutoComposicao(*idMultissaborAberto);
            if (multissabor && registro.prodMultissabor) atuais = registro.prodMultissabor->produtosComposicao.items();
            sabores = s.composicao->prepararComposicao(idProduto, multissabor, atuais, gravados);
            if (!multissabor) {
                QStringList donos;
                // Collects each owner once, even when several links lead to the same multi-flavour
                // product.
                for (const ProdComposicaoItemDto& l : s.composicao->getByProdutoItemComposicao(idProduto))
                    if (l.idProdutoComposto && !donos.contains(*l.idProdutoComposto)) donos << *l.idProdutoComposto;
                if (!donos.isEmpty()) multissaboresIFood = s.produto->getMultissaboresIFood(donos);
            }
        }
        std::optional<BaseService<ProdAjusteEstoqueDto>::RemoteSave> ajusteRemoto;
        if (!produtoRemoto.record.ajustesEstoques.empty()) {
            ProdAjusteEstoqueDto a = produtoRemoto.record.ajustesEstoques.front();
            a.idProduto = idProduto;
            ajusteRemoto = s.ajusteEstoque->saveRemote(a);
        }
        std::vector<BaseService<ProdFotoDto>::RemoteSave> fotosRemotas;
        for (const ProdFotoDto& f : fotos) fotosRemotas.push_back(s.foto->saveRemote(f));
        std::vector<BaseService<ProdComplementoDto>::RemoteSave> complementosRemotos;
        if (s.complemento)
            for (const ProdComplementoDto& c : registro.complementos) complementosRemotos.push_back(s.complemento->saveRemote(c));

        auto db = SQFLiteHelper::getDb();
        // From here the writes share one transaction and commit is the last step, so an exception
        // in any of them means nothing is committed.
        Transaction txn(*db);
        Gravado out;
        out.produto = s.produto->saveOrUpdateInTransaction(produtoRemoto, txn);
        const ProdutoDto& gravado = out.produto;
        if (ajusteRemoto) s.ajusteEstoque->saveOrUpdateInTransaction(*ajusteRemoto, txn);
        for (auto& f : fotosRemotas) s.foto->saveOrUpdateInTransaction(f, txn);
        for (auto& c : complementosRemotos) out.complementos.push_back(s.complemento->saveOrUpdateInTransaction(c, txn));
        if (sabores) s.composicao->gravarComposicaoInTransaction(*sabores, txn);
        // The iFood queue entries are given the same transaction, so they are committed together
        // with the rows they refer to.
        if (s.filaIFood) {
            const QString idSubgrupo = gravado.prodSubgrupo->base.id.value_or(QString());
            if (!cadastroVazio(gravado.prodSubgrupo->idSubgrupoIFood))
                s.filaIFood(QStringLiteral("prod_subgrupo"), idSubgrupo, &txn);
            if (!multissabor) {
                // Back from multi-flavour: the marketplace's subgroup loses its pizza.
                if (!gravados.empty() && gravado.vendidoNoIFood) s.filaIFood(QStringLiteral("prod_subgrupo"), idSubgrupo, &txn);
                // Each affected subgroup is queued once: two multi-flavour products in the same
                // subgroup give one entry. A product whose subgroup has no id is passed over.
                QStringList subgrupos;
                for (const ProdutoDto& m : multissaboresIFood) {
                    const QString id = m.prodSubgrupo->base.id.value_or(QString());
                    if (id.isEmpty() || subgrupos.contains(id)) continue;
                    subgrupos << id;
                    s.filaIFood(QStringLiteral("prod_subgrupo"), id, &txn);
                }
                // Only a plain product is queued under its own id; for a multi-flavour one the
                // queue receives the subgroup.
                if (eraVendidoNoIFood) s.filaIFood(QStringLiteral("produto"), idProduto, &txn);
            }
        }
        txn.commit();
        return out;
    };
    QCoro::Task<Gravado> gravando = Background::run(transacao);
    Gravado gravado = co_await std::move(gravando);
    co_return gravado;
}

// Deletes the product in the background, then tells the list and closes the form. An exception
// from the service skips those last steps, so the form stays open with its product.
QCoro::Task<void> ProdutoCadastroController::deleteRecord()
{
    ProdutoDto registro = produto.peek()->toDto();
    Servicos s = s_;
    auto excluir = [s, registro]() mutable {
        s.produto->deleteRecord(registro);
        // No transaction is open in this method, so the queue call gets a null one. It comes after
        // the delete, so a failed delete queues nothing.
        if (s.filaIFood) s.filaIFood(QStringLiteral("produto"), registro.base.id.value_or(QString()), nullptr);
        // The job works on its own copy of the record; returning it gives the list the version
        // that went through the delete.
        return registro;
    };
    QCoro::Task<ProdutoDto> excluindo = Background::run(excluir);
    const ProdutoDto excluido = co_await std::move(excluindo);
    if (s_.lista) s_.lista->notifyOnDataChanged(excluido, true);
    formChanged = false;
    if (ui) ui->close();
}
