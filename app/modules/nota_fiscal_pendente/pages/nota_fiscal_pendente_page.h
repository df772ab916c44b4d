#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QFrame>
#include <QWidget>

class FiltrosHost;
class NotaFiscalPendenteController;
class NotaFiscalStore;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class NotasFiscaisSelecionadasOpcoesWidget;
namespace nota_fiscal_pendente_detail {
class Reacoes;
}

// One listed note: tick, "Núm/Série", date and status, the outcome line and its menu.
class NotaFiscalPendenteItem : public QWidget {
    Q_OBJECT
public:
    NotaFiscalPendenteItem(std::shared_ptr<NotaFiscalStore> store, NotaFiscalPendenteController* controller, QWidget* parent = nullptr);
    ~NotaFiscalPendenteItem() override;
    QCheckBox* checkBox() const { return check_; }
    QToolButton* menuButton() const { return menu_; }
    QLabel* mensagem() const { return msg_; }
    std::shared_ptr<NotaFiscalStore> store() const { return store_; }
    // What a tap does: the failure of a note whose last action failed.
    void tocar();
    void abrirMenu(QPoint posicao);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void atualizar();

    std::shared_ptr<NotaFiscalStore> store_;
    NotaFiscalPendenteController* controller_;
    QCheckBox* check_;
    QLabel* titulo_;
    QLabel* subtitulo_;
    QLabel* msg_;
    QStackedWidget* trailing_;
    QToolButton* menu_;
    std::unique_ptr<nota_fiscal_pendente_detail::Reacoes> reacoes_;
};

// "Notas pendentes": this device's pending offline notes under the filter.
class NotaFiscalPendentePage : public QWidget {
    Q_OBJECT
public:
    NotaFiscalPendentePage(std::shared_ptr<NotaFiscalPendenteController> controller, std::optional<int> serie, bool abrirFiltrado,
                           QWidget* parent = nullptr);
    ~NotaFiscalPendentePage() override;

    FiltrosHost* filtros() const { return host_; }
    NotaFiscalPendenteController* controller() const { return controller_.get(); }
    QCheckBox* selecionarTodas() const { return todas_; }
    NotasFiscaisSelecionadasOpcoesWidget* opcoes() const { return opcoes_; }
    QString textoCorpo() const;
    std::vector<NotaFiscalPendenteItem*> itens() const { return itens_; }
    // Filtering as "Filtrar" does.
    void aplicar();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
    void reconstruirLista();
    void atualizar();

    std::shared_ptr<NotaFiscalPendenteController> controller_;
    bool abrirFiltrado_;
    bool aberto_ = false;
    FiltrosHost* host_;
    QStackedWidget* corpo_;
    QWidget* semFiltro_;
    QWidget* vazio_;
    QWidget* listaPane_;
    QCheckBox* todas_;
    QWidget* linhas_;
    QVBoxLayout* linhasLayout_;
    NotasFiscaisSelecionadasOpcoesWidget* opcoes_;
    QWidget* overlay_;
    QLabel* overlayTexto_;
    std::vector<NotaFiscalPendenteItem*> itens_;
    std::unique_ptr<nota_fiscal_pendente_detail::Reacoes> reacoes_;
};

// The panel of the selected notes: archive or restore, query and transmit them.
class NotasFiscaisSelecionadasOpcoesWidget : public QFrame {
    Q_OBJECT
public:
    NotasFiscaisSelecionadasOpcoesWidget(NotaFiscalPendenteController* controller, QWidget* parent = nullptr);
    QToolButton* arquivar() const { return arquivar_; }
    QToolButton* consultar() const { return consultar_; }
    QToolButton* transmitir() const { return transmitir_; }
    void atualizar();

private:
    NotaFiscalPendenteController* controller_;
    QToolButton* arquivar_;
    QToolButton* consultar_;
    QToolButton* transmitir_;
};
