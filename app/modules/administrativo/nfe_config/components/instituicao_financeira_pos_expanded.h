#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ExpansionTileDefault;
class IInstituicaoFinanceiraLista;
class InstituicaoFinanceiraStore;
class NfeConfigController;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

// "Informações POS": whether the sale asks for the data of a card paid on a terminal of its own,
// which of them are required, and the financial institutions offered. Everything goes into the
// settings' controller; nothing is stored before the settings' save.
class InstituicaoFinanceiraPOSExpanded : public QWidget {
    Q_OBJECT
public:
    explicit InstituicaoFinanceiraPOSExpanded(std::shared_ptr<NfeConfigController> controller, QWidget* parent = nullptr);
    ~InstituicaoFinanceiraPOSExpanded() override;

    ExpansionTileDefault* tile() const { return tile_; }
    QCheckBox* habilitarSwitch() const { return habilitar_; }
    QCheckBox* instituicaoCheck() const { return instituicao_; }
    QCheckBox* bandeiraCheck() const { return bandeira_; }
    QCheckBox* autorizacaoCheck() const { return autorizacao_; }
    QPushButton* adicionarButton() const { return adicionar_; }
    QWidget* badge() const { return badge_; }
    // "name — CNPJ[ — Padrão]" per listed institution.
    QStringList linhas() const { return linhas_; }
    QCoro::Task<void> editar(std::shared_ptr<InstituicaoFinanceiraStore> entrada);
    QCoro::Task<void> remover(std::shared_ptr<InstituicaoFinanceiraStore> entrada);

private:
    void atualizar();
    void reconstruirLista();

    std::shared_ptr<NfeConfigController> controller_;
    std::shared_ptr<IInstituicaoFinanceiraLista> lista_;
    ExpansionTileDefault* tile_;
    QWidget* badge_;
    QCheckBox* habilitar_;
    QCheckBox* instituicao_;
    QCheckBox* bandeira_;
    QCheckBox* autorizacao_;
    QPushButton* adicionar_;
    QVBoxLayout* listaLayout_;
    QStringList linhas_;
    std::unique_ptr<Reaction<QString>> reacaoEstado_;
    std::unique_ptr<Reaction<QString>> reacaoLista_;
};
