#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/pesavio/services/pesavio_config_service.h"
#include "modules/pesavio/services/pesavio_vinculacao_service.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

struct ProdutoDto;

// The "Pesavio" page's controller: the settings row with its password and products, and the
// linked devices.
class PesavioController : public IFormController {
public:
    // Opens the product search and gives the chosen product, or none.
    using BuscarProduto = std::function<QCoro::Task<std::optional<ProdutoDto>>()>;

    PesavioController(std::shared_ptr<IPesavioService> vinculacao, std::shared_ptr<IPesavioConfigService> config,
                      std::function<void()> fechar = {}, BuscarProduto buscar = {});

    Observable<std::vector<PesavioVinculacaoDto>> dispositivos{{}};
    Observable<bool> mostrarSenha{false};
    Observable<PesavioConfigDto> configStore{novaConfig()};

    QCoro::Task<void> load() override;
    // The product rule with linked devices first; then the row and its products in one transaction.
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

    void setSenha(const QString& senha);
    bool setMostrarSenha();
    bool setProdutoBuffetLivreHabilitado(bool habilitado);

    // The first live product of the slot (main or free buffet), or none.
    std::optional<PesavioProdutoDto> produtoPrincipal() const { return produtoDoSlot(true); }
    std::optional<PesavioProdutoDto> produtoBuffetLivre() const { return produtoDoSlot(false); }

    // The search, then `escolherProduto` with what it gave; nothing when it gave nothing.
    QCoro::Task<void> selecionarProduto(bool principal);
    // The unit rule, then the slot takes the product: the same product unmarked, other saved ones
    // marked deleted, other unsaved ones dropped, a new row when the list lacks it.
    void escolherProduto(bool principal, const ProdutoDto& produto);
    // The tile's clear button: the slot's product stays in the list, marked deleted.
    void limparProduto(bool principal);
    // Raises "Para desvincular os produtos, …" when devices are linked and the main product is
    // gone without an enabled free-buffet one.
    void validarProdutos() const;

    QCoro::Task<PesavioVinculacaoDto> vincularDispositivo(const QString& codigo);
    QCoro::Task<void> salvarVinculacao(PesavioVinculacaoDto record);
    QCoro::Task<void> desvincularPesavio(int indice);

    // Empty: "Campo obrigatório"; not four digits: "Senha deve ter de 4 digítos numéricos".
    static std::optional<QString> validarSenha(const QString& senha);
    static PesavioConfigDto novaConfig();
    // Names the password, never shows it.
    QString toString() const;

private:
    std::optional<PesavioProdutoDto> produtoDoSlot(bool principal) const;

    std::shared_ptr<IPesavioService> vinculacao_;
    std::shared_ptr<IPesavioConfigService> config_;
    std::function<void()> fechar_;
    BuscarProduto buscar_;
};
