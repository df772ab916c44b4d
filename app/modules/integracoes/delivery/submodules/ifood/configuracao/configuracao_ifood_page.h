#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class ConfiguracaoIFoodController;
class MerchantDetailWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "iFood" under the settings: the sign-in, the merchant and its status on the marketplace.
class ConfiguracaoIFoodPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ConfiguracaoIFoodPage(std::shared_ptr<ConfiguracaoIFoodController> controller, QWidget* parent = nullptr);
    ~ConfiguracaoIFoodPage() override;

    QPushButton* conectarButton() const { return conectar_; }
    QCheckBox* habilitadoCheck() const { return habilitado_; }
    QComboBox* lojaCombo() const { return loja_; }
    QLabel* situacaoLabel() const { return situacao_; }
    MerchantDetailWidget* merchantTile() const { return tile_; }
    QPushButton* sincronizarButton() const { return sincronizar_; }
    QPushButton* limparButton() const { return limpar_; }

    QCoro::Task<void> conectar();

private:
    void atualizar();
    QCoro::Task<void> escolherLoja(int index);
    QCoro::Task<void> sincronizarCardapio();
    QCoro::Task<void> limparCardapio();

    std::shared_ptr<ConfiguracaoIFoodController> controller_;
    QCheckBox* habilitado_ = nullptr;
    QLabel* situacao_ = nullptr;
    QLabel* homologacao_ = nullptr;
    QPushButton* conectar_ = nullptr;
    QLabel* lojaRotulo_ = nullptr;
    QComboBox* loja_ = nullptr;
    QLabel* erro_ = nullptr;
    QWidget* tileHost_ = nullptr;
    QVBoxLayout* tileLayout_ = nullptr;
    MerchantDetailWidget* tile_ = nullptr;
    QPushButton* sincronizar_ = nullptr;
    QPushButton* limpar_ = nullptr;
    bool preenchendo_ = false;
    std::unique_ptr<Reaction<int>> reacao_;
};
