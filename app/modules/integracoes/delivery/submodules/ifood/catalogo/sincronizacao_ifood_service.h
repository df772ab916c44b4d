#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QStringList>

class ApiIFood;
class IConfiguracaoIFoodService;
class ProdComplementoRepositoryLocal;
class ProdComplementoService;
class ProdComposicaoItemService;
class ProdComposicaoItemRepositoryLocal;
class ProdFotoService;
class ProdGrupoService;
class ProdutoRepositoryLocal;
class ProdutoService;
class SincronizacaoIFoodRepositoryLocal;
struct ApiIFoodRequest;
struct ApiIFoodResposta;
struct ConfiguracaoIFoodDto;
struct ProdComplementoDto;
struct ProdComplementoItemDto;
struct ProdGrupoDto;
struct ProdSubgrupoDto;
struct ProdutoDto;
struct SincronizacaoIFoodDto;

// The catalogue push: the queued change records worked off in order (groups as categories,
// then products with their add-ons), each record deleted right after its entity, and the
// clearing of the merchant's catalogue. Blocking: run it on the pool, one at a time.
class ISincronizacaoIFoodService {
public:
    virtual ~ISincronizacaoIFoodService() = default;
    virtual void sincronizar(int tentativa = 1) = 0;
    virtual void limparBase() = 0;
    virtual int quantidadeItensParaSincronizar() = 0;
    // Queues an entity for the next push; the menu page writes its rows itself when the base's
    // patch bypasses the triggers.
    virtual bool podeSalvarSincronizacao(const SincronizacaoIFoodDto& dto) = 0;
    virtual void save(SincronizacaoIFoodDto& dto) = 0;
};

class SincronizacaoIFoodService final : public ISincronizacaoIFoodService {
public:
    struct Dependencias {
        std::shared_ptr<IConfiguracaoIFoodService> configuracao;
        std::shared_ptr<SincronizacaoIFoodRepositoryLocal> fila;
        std::shared_ptr<ProdGrupoService> grupos;
        std::shared_ptr<ProdutoRepositoryLocal> produtos;
        std::shared_ptr<ProdutoService> produtoService;
        std::shared_ptr<ProdComplementoRepositoryLocal> complementos;
        std::shared_ptr<ProdFotoService> fotos;
        // The flavour rows of multi-flavour products; one over `produtos` when empty.
        std::shared_ptr<ProdComposicaoItemRepositoryLocal> composicoes;
        // While the centralised base is active the ids iFood gives reach it through these two
        // (add-ons with their items; flavour rows). Without their sync services, the push stops
        // there rather than keep ids the base never sees.
        std::shared_ptr<ProdComplementoService> complementoService;
        std::shared_ptr<ProdComposicaoItemService> composicaoService;
        // The pause after a catalogue upgrade; a thread sleep when empty.
        std::function<void(std::chrono::milliseconds)> esperar;
    };
    explicit SincronizacaoIFoodService(Dependencias d);
    ~SincronizacaoIFoodService() override;

    void sincronizar(int tentativa = 1) override;
    void limparBase() override;
    int quantidadeItensParaSincronizar() override;
    bool podeSalvarSincronizacao(const SincronizacaoIFoodDto& dto) override;
    void save(SincronizacaoIFoodDto& dto) override;

    // The catalogue-not-found recovery restarts a push or a clearing at most this many times.
    static constexpr int kMaximoRecuperacoesCatalogo = 3;

private:
    void sincronizarUmaVez(int tentativa, int recuperacoes);
    void limparBaseUmaVez(int recuperacoes);
    void atualizarCatalogId();
    void sincronizarGrupos(const std::vector<SincronizacaoIFoodDto>& linhas);
    void sincronizarProdutos(const std::vector<SincronizacaoIFoodDto>& linhas);
    // Multi-flavour subgroups, each one pizza on iFood.
    void sincronizarSubgrupos(const std::vector<SincronizacaoIFoodDto>& linhas);
    void syncPizza(const ProdComplementoDto& borda, const ProdComplementoDto& massa, const std::vector<ProdutoDto>& produtos,
                   const ProdSubgrupoDto& subgrupo);
    void excluirCategoria(const QString& idCategoria);

    // The centralised base's copies of what the push wrote here.
    void enviarGrupos(const QStringList& idsGrupos);
    // `semIds`: the copy as the catalogue's clearing leaves it.
    void enviarComplemento(const QString& idComplemento, bool semIds = false);
    void enviarToppings(const std::vector<std::pair<QString, std::optional<QString>>>& toppings);
    void enviarIdsProdutosLimpos(const QStringList& idsProdutos);

    // Entity requests.
    void syncCategoria(ProdGrupoDto grupo);
    // The record in hand ends with what the push wrote (its new id, or none).
    void syncProduto(ProdutoDto& produto);
    void syncOption(ProdComplementoDto& complemento);
    // True when an item's id changed.
    bool syncItensComplemento(ProdComplementoDto& complemento);
    void linkOptionGroupWithProduto(const ProdComplementoDto& complemento, const ProdutoDto& produto);
    void linkOptionGroupWithOptionItem(const ProdComplementoDto& complemento, const ProdComplementoItemDto& item);
    void excluirItemDaCategoria(const QString& idCategoria, const QString& idProduto);
    void excluirProduto(const QString& idProduto);

    QByteArray executar(ApiIFoodRequest request);
    // The statuses in `esperados` answered back instead of raised (refusals the push handles).
    ApiIFoodResposta executar(ApiIFoodRequest request, const QList<int>& esperados);
    ConfiguracaoIFoodDto config();

    // The group as stored, read once per products step.
    std::optional<ProdGrupoDto> grupoDe(const std::optional<QString>& idGrupo);
    // An id write in one transaction with the deletion of the rows already done, so a product
    // costs one commit; the rows wait at most until the step ends or fails.
    void gravar(const std::function<void()>& escrita);
    void removerFeitas();
    void concluirFeitas();
    // A body made once per products step under `chave`; made afresh outside one.
    QByteArray corpo(const QString& chave, const std::function<QByteArray()>& montar);

    struct Leituras;

    Dependencias d_;
    std::unique_ptr<ApiIFood> api_;
    // The settings row read once per push or clearing (merchant, catalogue, bearer).
    std::unique_ptr<ConfiguracaoIFoodDto> emUso_;
    Leituras* leituras_ = nullptr;
    std::vector<SincronizacaoIFoodDto> feitas_;
};
