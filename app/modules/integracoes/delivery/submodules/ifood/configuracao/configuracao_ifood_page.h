#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "shared/components/scaffolds/scaffold_form.h"

class ConfiguracaoIFoodController;
class ListDevicesWidget;
class MerchantDetailWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct MerchantIFood;

// "iFood" under the settings: the switch that signs in, the restaurant, acceptance and alerts,
// the polling device, the menu page and the catalogue push and clearing.
class ConfiguracaoIFoodPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ConfiguracaoIFoodPage(std::shared_ptr<ConfiguracaoIFoodController> controller, QWidget* parent = nullptr);
    ~ConfiguracaoIFoodPage() override;

    QLabel* homologacaoBand() const { return homologacao_; }
    QCheckBox* habilitadoCheck() const { return habilitado_; }
    QCheckBox* aceitarCheck() const { return aceitar_; }
    QCheckBox* notificacaoCheck() const { return notificacao_; }
    QCheckBox* avisoCheck() const { return aviso_; }
    QCheckBox* continuoCheck() const { return continuo_; }
    QPushButton* cardapioButton() const { return cardapio_; }
    QPushButton* sincronizarButton() const { return sincronizar_; }
    QPushButton* limparButton() const { return limpar_; }
    QLabel* reautorizarButton() const { return reautorizar_; }
    ListDevicesWidget* dispositivos() const { return dispositivos_; }
    MerchantDetailWidget* merchantTile() const { return tile_; }
    // Which of the restaurant section's five cases shows: "carregando", "loja", "erro", "nada", "desabilitado".
    QString casoRestaurante() const;
    QLabel* restauranteTexto() const { return restauranteTexto_; }
    // The row (or a new store) was read.
    bool configuracaoPronta() const;

    // The page's save, behind its progress dialog; true when it did not fail (failures are shown).
    QCoro::Task<bool> salvar();
    QCoro::Task<void> autorizarAplicativo();
    // "Escolha o restaurante": the chosen merchant's id, none when closed without a choice.
    static QCoro::Task<std::optional<QString>> escolherRestaurante(QWidget* context, std::vector<MerchantIFood> restaurantes);

private:
    void atualizar();
    QCoro::Task<void> alternarHabilitado(bool ligado);
    QCoro::Task<void> salvarEFechar();
    QCoro::Task<void> sincronizarCardapio();
    QCoro::Task<void> limparCardapio();

    std::shared_ptr<ConfiguracaoIFoodController> controller_;
    QLabel* homologacao_ = nullptr;
    QCheckBox* habilitado_ = nullptr;
    QStackedWidget* restaurante_ = nullptr;
    QWidget* casoCarregando_ = nullptr;
    QWidget* casoErro_ = nullptr;
    QWidget* casoNada_ = nullptr;
    QWidget* casoDesabilitado_ = nullptr;
    QLabel* restauranteTexto_ = nullptr;
    QLabel* reautorizar_ = nullptr;
    QWidget* tileHost_ = nullptr;
    QVBoxLayout* tileLayout_ = nullptr;
    MerchantDetailWidget* tile_ = nullptr;
    QCheckBox* aceitar_ = nullptr;
    QLabel* aceitarSub_ = nullptr;
    QPushButton* cardapio_ = nullptr;
    QPushButton* sincronizar_ = nullptr;
    QPushButton* limpar_ = nullptr;
    QCheckBox* notificacao_ = nullptr;
    QCheckBox* aviso_ = nullptr;
    QCheckBox* continuo_ = nullptr;
    QWidget* dispositivosHost_ = nullptr;
    ListDevicesWidget* dispositivos_ = nullptr;
    bool preenchendo_ = false;
    std::unique_ptr<Reaction<int>> reacao_;
};
