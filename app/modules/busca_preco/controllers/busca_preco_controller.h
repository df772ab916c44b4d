#pragma once

#include <memory>
#include <vector>

#include "modules/busca_preco/services/busca_preco_services.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

// The "Precivo" page's controller: the settings row with its password and the linked devices.
class BuscaPrecoController : public IFormController {
public:
    BuscaPrecoController(std::shared_ptr<IBuscaPrecoService> vinculacao, std::shared_ptr<IBuscaPrecoConfigService> config,
                         std::function<void()> fechar = {});

    Observable<std::vector<BuscaPrecoVinculacaoDto>> dispositivos{{}};
    Observable<bool> mostrarSenha{false};
    Observable<BuscaPrecoConfigDto> configStore{novaConfig()};

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }

    void setSenha(const QString& senha);
    bool setMostrarSenha();

    // The linking call (network, on a worker): a new unsaved record with the binding id.
    QCoro::Task<BuscaPrecoVinculacaoDto> vincularDispositivo(const QString& codigo);
    // Cloud first when active, then the local row; the saved record joins the list.
    QCoro::Task<void> salvarVinculacao(BuscaPrecoVinculacaoDto record);
    // Soft delete (cloud first when active); the row leaves the list only when that succeeded.
    QCoro::Task<void> desvincularBuscaPreco(int indice);

    // Empty: "Campo obrigatório"; not four digits: "A senha deve conter 4 dígitos numéricos.".
    static std::optional<QString> validarSenha(const QString& senha);
    static BuscaPrecoConfigDto novaConfig();
    // Names the password, never shows it.
    QString toString() const;

private:
    std::shared_ptr<IBuscaPrecoService> vinculacao_;
    std::shared_ptr<IBuscaPrecoConfigService> config_;
    std::function<void()> fechar_;
};
