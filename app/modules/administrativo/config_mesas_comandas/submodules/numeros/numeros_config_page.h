#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"
#include "shared/stores/observable.h"

class AppBarWidget;
class GridConfigMesasComandas;
class INumerosConfigController;
class NenhumRegistroWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SharePlugin;

// "Mesas" or "Comandas": the grid of active numbers, added and removed in ranges and written on
// "Salvar"; the floating menu also makes the digital-menu QR codes. Leaving with changes asks.
class NumerosConfigPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    // `abrirCadastro` opens the add dialog once the numbers are loaded.
    NumerosConfigPage(std::shared_ptr<INumerosConfigController> controller, bool abrirCadastro, SharePlugin& share,
                      QWidget* parent = nullptr);
    ~NumerosConfigPage() override;

    bool podeSair() override;

    QCoro::Task<void> adicionar();
    QCoro::Task<void> remover();
    QCoro::Task<void> gerarQrcodes();
    // "Salvar": behind the progress dialog; a failure is shown and the screen stays.
    QCoro::Task<void> salvar();

    QToolButton* salvarButton() const { return salvar_; }
    QToolButton* fab() const { return fab_; }
    // The floating menu's entries: "Adicionar …", "Remover …", "Gerar QR Codes".
    QPushButton* menuAdicionar() const { return menuAdicionar_; }
    QPushButton* menuRemover() const { return menuRemover_; }
    QPushButton* menuQrCodes() const { return menuQr_; }
    QWidget* menu() const { return menu_; }
    GridConfigMesasComandas* grid() const { return grid_; }
    NenhumRegistroWidget* vazio() const { return vazio_; }
    // "grid" or "vazio".
    QString corpo() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> iniciar(bool abrirCadastro);
    QCoro::Task<void> sair();
    void atualizar();
    void posicionar();
    void setMenuAberto(bool aberto);
    QString plural() const;

    std::shared_ptr<INumerosConfigController> c_;
    SharePlugin& share_;
    AppBarWidget* appBar_ = nullptr;
    QToolButton* salvar_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    GridConfigMesasComandas* grid_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QToolButton* fab_ = nullptr;
    QWidget* menu_ = nullptr;
    QPushButton* menuAdicionar_ = nullptr;
    QPushButton* menuRemover_ = nullptr;
    QPushButton* menuQr_ = nullptr;
    std::unique_ptr<Reaction<int>> reacao_;
    bool saindo_ = false;
};
