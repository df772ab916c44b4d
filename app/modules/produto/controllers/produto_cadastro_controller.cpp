#include "modules/produto/controllers/produto_cadastro_controller.h"

#include <QVariantList>

#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {
bool cadastroVazio(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }
const EnumPlataformaVenda kPlataformas[] = {EnumPlataformaVenda::catalogoOnline, EnumPlataformaVenda::menuDigital,
                                            EnumPlataformaVenda::iFood};
}  // namespace

ProdutoCadastroController::ProdutoCadastroController(Servicos servicos)
    : ajusteEstoque(std::make_shared<ProdAjusteEstoqueStore>()), s_(std::move(servicos))
{
    produto = ProdutoStoreFactory::novo();
}

QCoro::Task<void> ProdutoCadastroController::load()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        if (s_.dadosEmpresa) dadosEmpresa = s_.dadosEmpresa();
        co_await carregarConfiguracaoPadrao();
        auto p = produto.peek();
        ajusteEstoque->setIdDispositivo(BaseCentralizadaContext::idDispositivo());
        if (p->base.id) ajusteEstoque->setIdProduto(*p->base.id);
        for (const auto& linha : p->precosPlataformas.items()) {
            if (linha->dataHoraDeletado.peek()) continue;
            setUsarPrecoDiferentePlataforma(true, linha->plataformaVenda);
            setPrecoDiferentePlataforma(DoubleExtension::moneyWithoutSymbol(linha->precoVenda.peek()).trimmed(),
                                        linha->plataformaVenda);
        }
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
    if (onAfterLoad) onAfterLoad();
    formChanged = false;
    if (falha) std::rethrow_exception(falha);
}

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
        auto ler = [unidades, grupos] {
            return Padroes{unidades ? unidades->getUnidadePadrao() : std::nullopt,
                           grupos ? grupos->getGrupoPadrao() : std::nullopt};
        };
        QCoro::Task<Padroes> lendo = Background::run(ler);
        const Padroes padroes = co_await std::move(lendo);
        auto p = produto.peek();
        if (cadastroVazio(p->prodUnidade.peek()->descricao.peek()) && padroes.unidade)
            p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*padroes.unidade));
        if (cadastroVazio(p->prodGrupo.peek()->descricao.peek()) && padroes.grupo)
            setGrupo(ProdGrupoStoreFactory::fromDto(*padroes.grupo));
        if (!p->origemMercadoria.peek()) p->setOrigemMercadoria(&OrigemMercadoriaDto::lista().front());
        setIcmsConfigPadrao(p->sitTribIcms.peek() == nullptr);
        setPisCofinsConfigPadrao(p->sitTribPisCofins.peek() == nullptr);
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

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
    if (!icmsConfigPadrao.peek()) return;
    auto p = produto.peek();
    p->setSitTribIcms(nullptr);
}

void ProdutoCadastroController::atualizarPisCofinsPadrao()
{
    if (!pisCofinsConfigPadrao.peek()) return;
    produto.peek()->setSitTribPisCofins(nullptr);
}

void ProdutoCadastroController::setGrupo(std::shared_ptr<ProdGrupoStore> grupo)
{
    auto p = produto.peek();
    action([&] {
        const std::optional<QString> idGrupo = grupo->base.id;
        p->setProdGrupo(grupo);
        if (p->prodSubgrupo.peek()->idProdGrupo != idGrupo) {
            const auto vivos = grupo->subgrupos();
            if (vivos.size() == 1) p->setProdSubgrupo(vivos.front());
            else p->setProdSubgrupo(ProdSubgrupoStoreFactory::novo());
        }
    });
}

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
}

QCoro::Task<std::shared_ptr<ProdUnidadeStore>> ProdutoCadastroController::selecionarUnidade()
{
    const QVariantMap nenhum;
    const QString path = Routing().module(QStringLiteral("prod_unidade")).page(QStringLiteral("buscar")).to();
    const std::optional<ProdUnidadeDto> escolhida = co_await BuscaRota::selecionar<ProdUnidadeDto>(path, nenhum);
    std::shared_ptr<ProdUnidadeStore> store;
    if (escolhida) {
        store = ProdUnidadeStoreFactory::fromDto(*escolhida);
        produto.peek()->setProdUnidade(store);
    }
    co_return store;
}

QCoro::Task<std::shared_ptr<ProdGrupoStore>> ProdutoCadastroController::selecionarGrupo()
{
    const QVariantMap nenhum;
    const QString path = Routing().module(QStringLiteral("prod_grupo")).page(QStringLiteral("buscar")).to();
    const std::optional<ProdGrupoDto> escolhido = co_await BuscaRota::selecionar<ProdGrupoDto>(path, nenhum);
    std::shared_ptr<ProdGrupoStore> store;
    if (escolhido) {
        store = ProdGrupoStoreFactory::fromDto(*escolhido);
        setGrupo(store);
    }
    co_return store;
}

QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> ProdutoCadastroController::selecionarSubgrupo()
{
    const QVariantList lista{QVariant::fromValue(produto.peek()->prodGrupo.peek()->toDto()),
                             QVariant::fromValue(std::static_pointer_cast<IProdGrupoService>(s_.grupo))};
    const QVariantMap argumentos{{QStringLiteral("arguments"), lista}};
    const QString path = Routing().module(QStringLiteral("produto")).page(QStringLiteral("buscar_subgrupo")).to();
    const std::optional<ProdSubgrupoDto> escolhido = co_await BuscaRota::selecionar<ProdSubgrupoDto>(path, argumentos);
    std::shared_ptr<ProdSubgrupoStore> store;
    if (escolhido) {
        store = ProdSubgrupoStoreFactory::fromDto(*escolhido);
        co_await setSubGrupo(store);
    }
    co_return store;
}

QCoro::Task<void> ProdutoCadastroController::clonarProduto()
{
    if (rotaBuscaProduto.isEmpty()) throw AppException(QStringLiteral("Nenhum produto selecionado para clonar."));
    const QVariantMap argumentos{{QStringLiteral("visibilityFloatActionButton"), false}};
    const QString path = rotaBuscaProduto;
    const std::optional<ProdutoDto> escolhido = co_await BuscaRota::selecionar<ProdutoDto>(path, argumentos);
    if (!escolhido) throw AppException(QStringLiteral("Nenhum produto selecionado para clonar."));
    ProdutoDto base = *escolhido;
    auto novo = ProdutoStoreFactory::fromDto(base);
    novo->base = BaseStoreFields();
    const QString id = *novo->base.id;
    novo->codigosBarras->set({});
    novo->ajustesEstoques->set({});
    novo->qtdEstoqueInicial = 0;
    novo->codigoProduto = std::nullopt;
    novo->idProdutoIFood = std::nullopt;
    novo->codigoProdutoBalancaEtiquetadora = std::nullopt;
    novo->codigoProdutoBalancaEtiquetadoraHabilitado = false;
    std::vector<std::shared_ptr<ProdPrecoPlataformaStore>> precos;
    for (const auto& p : novo->precosPlataformas.items()) {
        auto linha = std::make_shared<ProdPrecoPlataformaStore>();
        linha->idProduto = id;
        linha->plataformaVenda = p->plataformaVenda;
        linha->precoVenda = p->precoVenda.peek();
        linha->usarPrecoDiferente = true;
        precos.push_back(linha);
    }
    novo->precosPlataformas.set(std::move(precos));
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
    ajusteEstoque->setIdProduto(id);
    novo->setQtdEstoque(base.qtdEstoque);
    produto = novo;
    setIcmsConfigPadrao(novo->sitTribIcms.peek() == nullptr);
    setPisCofinsConfigPadrao(novo->sitTribPisCofins.peek() == nullptr);
    setJaFoiClonado();
}

std::shared_ptr<ProdPrecoPlataformaStore> ProdutoCadastroController::linhaPlataforma(EnumPlataformaVenda plataforma) const
{
    for (const auto& l : produto.peek()->precosPlataformas.items())
        if (l->plataformaVenda == plataforma) return l;
    return nullptr;
}

bool ProdutoCadastroController::usarPrecoDiferente(EnumPlataformaVenda plataforma) const
{
    for (const auto& l : produto()->precosPlataformas.items())
        if (l->plataformaVenda == plataforma && l->usarPrecoDiferente()) return true;
    return false;
}

void ProdutoCadastroController::setUsarPrecoDiferentePlataforma(bool usar, EnumPlataformaVenda plataforma)
{
    auto p = produto.peek();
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
            precoTexto[plataforma] = DoubleExtension::moneyWithoutSymbol(p->precoVenda.peek()).trimmed();
        }
        linha->usarPrecoDiferente = usar;
    } else if (usar) {
        auto nova = std::make_shared<ProdPrecoPlataformaStore>();
        nova->idProduto = p->base.id;
        nova->plataformaVenda = plataforma;
        nova->precoVenda = p->precoVenda.peek();
        nova->usarPrecoDiferente = true;
        p->precosPlataformas.add(nova);
    }
}

void ProdutoCadastroController::setPrecoDiferentePlataforma(const QString& texto, EnumPlataformaVenda plataforma)
{
    auto p = produto.peek();
    auto linha = linhaPlataforma(plataforma);
    formChanged = true;
    precoTexto[plataforma] = texto;
    double valor = 0;
    try {
        valor = texto.trimmed().isEmpty() ? 0 : StringExtension::convertToDouble(texto);
    } catch (...) {
        return;  // a malformed text leaves the price as it was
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
    if (atual && atual->codigoBarra.peek().value_or(QString()) == texto) return;
    if (atual) {
        // A stored code is retired and a new row written, so its history stays.
        if (atual->base.dataHoraCriado) atual->base.dataHoraDeletado = QDateTime::currentDateTime();
        else p->codigosBarras->modify([&](auto& v) { std::erase(v, atual); });
    }
    if (texto.isEmpty()) return;
    auto novo = std::make_shared<ProdCodBarrasStore>();
    novo->codigoBarra = texto;
    novo->idProduto = p->base.id;
    p->codigosBarras->add(novo);
}

QCoro::Task<void> ProdutoCadastroController::save()
{
    auto p = produto.peek();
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
        if (icmsConfigPadrao.peek()) {
            p->setSitTribIcms(nullptr);
            p->setPRedBcEfetIcms(0);
            p->setPAliqEfetIcms(0);
        }
        if (pisCofinsConfigPadrao.peek()) p->setSitTribPisCofins(nullptr);
        ProdutoDto gravado = co_await gravar(copia);
        p = ProdutoStoreFactory::fromDto(gravado);
        produto = p;
        gravado.precosPlataforma.items().erase(
            std::remove_if(gravado.precosPlataforma.begin(), gravado.precosPlataforma.end(),
                           [](const ProdPrecoPlataformaDto& l) { return l.base.dataHoraDeletado.has_value(); }),
            gravado.precosPlataforma.end());
        salvo = gravado;
        if (s_.lista) s_.lista->notifyOnDataChanged(gravado, false);
        formChanged = false;
        if (ui) ui->close(QVariant::fromValue(gravado));
        co_return;
    } catch (...) {
        falha = std::current_exception();
    }
    produto = copia;
    std::rethrow_exception(falha);
}

QCoro::Task<ProdutoDto> ProdutoCadastroController::gravar(std::shared_ptr<ProdutoStore> copia)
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
    if (!p->prodSubgrupo.peek()->base.dataHoraCriado && s_.grupo) {
        auto grupos = s_.grupo;
        ProdGrupoDto grupo = p->prodGrupo.peek()->toDto();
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

    const double ajuste = p->valorAjusteEstoque();
    if (!(ajuste == 0 && p->ajustesEstoques->items().empty())) {
        ajusteEstoque->setQtdAjuste(ajuste);
        if (p->base.id) ajusteEstoque->setIdProduto(*p->base.id);
        p->ajustesEstoques->set({ajusteEstoque});
    }
    ProdutoDto registro = p->toDto();
    std::vector<ProdFotoDto> fotos;
    for (const auto& f : p->fotos.items()) fotos.push_back(f->toDto());

    const bool eraVendidoNoIFood = copia->vendidoNoIFood.peek() || !cadastroVazio(copia->idProdutoIFood.peek());
    // The links stored before this save, when the product was opened as a multi-flavour one.
    std::optional<QString> idMultissaborAberto;
    if (registroAbertura && registroAbertura->tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor &&
        registroAbertura->base.dataHoraCriado)
        idMultissaborAberto = registroAbertura->base.id;
    Servicos s = s_;
    auto transacao = [s, registro, fotos, eraVendidoNoIFood, idMultissaborAberto]() mutable {
        // Remote halves first, outside the transaction.
        auto produtoRemoto = s.produto->saveRemote(registro);
        std::optional<ProdComposicaoItemService::Gravacao> sabores;
        if (s.composicao) {
            const bool multissabor = produtoRemoto.record.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor;
            std::vector<ProdComposicaoItemDto> gravados, atuais;
            if (idMultissaborAberto) gravados = s.composicao->getByProdutoComposicao(*idMultissaborAberto);
            if (multissabor && registro.prodMultissabor) atuais = registro.prodMultissabor->produtosComposicao.items();
            sabores = s.composicao->prepararComposicao(produtoRemoto.record.base.id.value_or(QString()), multissabor, atuais,
                                                       gravados);
        }
        std::optional<BaseService<ProdAjusteEstoqueDto>::RemoteSave> ajusteRemoto;
        if (!produtoRemoto.record.ajustesEstoques.empty()) {
            ProdAjusteEstoqueDto a = produtoRemoto.record.ajustesEstoques.front();
            a.idProduto = produtoRemoto.record.base.id.value_or(QString());
            ajusteRemoto = s.ajusteEstoque->saveRemote(a);
        }
        std::vector<BaseService<ProdFotoDto>::RemoteSave> fotosRemotas;
        for (const ProdFotoDto& f : fotos) fotosRemotas.push_back(s.foto->saveRemote(f));

        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        ProdutoDto gravado = s.produto->saveOrUpdateInTransaction(produtoRemoto, txn);
        if (sabores) s.composicao->gravarComposicaoInTransaction(*sabores, txn);
        if (ajusteRemoto) s.ajusteEstoque->saveOrUpdateInTransaction(*ajusteRemoto, txn);
        for (auto& f : fotosRemotas) s.foto->saveOrUpdateInTransaction(f, txn);
        const QString id = gravado.base.id.value_or(QString());
        if (s.filaIFood) {
            if (!cadastroVazio(gravado.prodSubgrupo->idSubgrupoIFood))
                s.filaIFood(QStringLiteral("prod_subgrupo"), gravado.prodSubgrupo->base.id.value_or(QString()), &txn);
            if (gravado.tipoProdutoComposicao == EnumTipoProdutoComposicao::normal && eraVendidoNoIFood)
                s.filaIFood(QStringLiteral("produto"), id, &txn);
        }
        txn.commit();
        return gravado;
    };
    QCoro::Task<ProdutoDto> gravando = Background::run(transacao);
    ProdutoDto gravado = co_await std::move(gravando);
    co_return gravado;
}

QCoro::Task<void> ProdutoCadastroController::deleteRecord()
{
    ProdutoDto registro = produto.peek()->toDto();
    Servicos s = s_;
    auto excluir = [s, registro]() mutable {
        s.produto->deleteRecord(registro);
        if (s.filaIFood) s.filaIFood(QStringLiteral("produto"), registro.base.id.value_or(QString()), nullptr);
        return registro;
    };
    QCoro::Task<ProdutoDto> excluindo = Background::run(excluir);
    const ProdutoDto excluido = co_await std::move(excluindo);
    if (s_.lista) s_.lista->notifyOnDataChanged(excluido, true);
    formChanged = false;
    if (ui) ui->close();
}
