#pragma once

#include <memory>
#include <optional>

#include <QFrame>
#include <QPoint>
#include <QWidget>

class FiltrosHost;
class NotaFiscalPendenteController;
class NotaFiscalStore;
class QAbstractItemModel;
class QCheckBox;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class NotasFiscaisSelecionadasOpcoesWidget;
template <typename T>
class Reactions;

// What a row of "Notas pendentes" offers besides its accessible text (Qt::AccessibleTextRole)
// and its tick (Qt::CheckStateRole).
namespace NotaFiscalPendenteRole {
enum : int {
    Mensagem = Qt::UserRole + 1,  // the outcome line, empty when there is none
    Erro,                         // the line is in the error colour
    Executando,                   // an action runs: a progress indicator stands for the menu
    Arquivada,
    Offline,
};
}

// "Notas pendentes": this device's pending offline notes under the filter. The rows are painted
// by a delegate, so opening hundreds of notes builds no widget per note.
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
    QListView* lista() const { return lista_; }
    QAbstractItemModel* model() const;
    std::shared_ptr<NotaFiscalStore> store(int row) const;
    QString textoCorpo() const;
    // Filtering as "Filtrar" does.
    void aplicar();
    // A tap on a row: the failure of a note whose last action failed.
    void tocar(int row);
    // The row's menu at `posicao`, in the window's coordinates.
    void abrirMenu(int row, QPoint posicao);

    class Model;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> construirFiltros();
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
    QListView* lista_;
    Model* model_;
    NotasFiscaisSelecionadasOpcoesWidget* opcoes_;
    QWidget* overlay_;
    QLabel* overlayTexto_;
    std::unique_ptr<Reactions<QString>> reacoes_;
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
