/*
 * Declares the page widget that is also the UI its controller works through: it implements
 * IFinalizarAtendimentosUi, so progress, the sale to open and closing come back to it as calls.
 * Typed text and suggestions live in the page's own widgets, while the work goes through the
 * shared controller. Tasks returned by its methods can still be running when the user leaves,
 * which matters for all state they touch.
 */
#pragma once

#include <memory>

#include <QWidget>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_controller.h"

class FinalizacaoAtendimentoStore;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class Router;

// "Finalizar atendimentos": the tabs and walk-ins to close together, added by typing or
// scanning their numbers anywhere on the page, and F9 to close them.
class FinalizarAtendimentosPage : public QWidget, public IFinalizarAtendimentosUi {
    Q_OBJECT
public:
    struct Ambiente {
        // Held weakly, so the page does not keep the router alive; lock it at each use and expect
        // null once the router is gone.
        std::weak_ptr<Router> router;
    };
    FinalizarAtendimentosPage(std::shared_ptr<FinalizarAtendimentosController> controller, Ambiente ambiente, QWidget* parent = nullptr);
    ~FinalizarAtendimentosPage() override;

    // Dereferences the pointer unchecked, so the page must be built with a non-null controller.
    FinalizarAtendimentosController& controller() const { return *c_; }
    QLineEdit* campo() const { return campo_; }
    QListWidget* sugestoes() const { return sugestoes_; }
    QPushButton* finalizar() const { return finalizar_; }
    QWidget* lista() const { return lista_; }
    QLabel* vazio() const { return vazio_; }

    // Enter on the page: the typed number is added or refused with its message.
    QCoro::Task<void> submeter();
    QCoro::Task<void> rodarFinalizacao();
    void escolherSugestao(int linha);

    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override;
    QCoro::Task<void> abrirPdv(std::shared_ptr<VendaStore> venda) override;
    void fechar() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void atualizarSugestoes();
    void atualizarLista();
    void mostrarErro(std::exception_ptr erro);

    std::shared_ptr<FinalizarAtendimentosController> c_;
    Ambiente amb_;
    QLineEdit* campo_ = nullptr;
    QListWidget* sugestoes_ = nullptr;
    std::vector<std::shared_ptr<FinalizacaoAtendimentoStore>> ofertas_;
    QWidget* lista_ = nullptr;
    QVBoxLayout* listaLayout_ = nullptr;
    QLabel* vazio_ = nullptr;
    QPushButton* finalizar_ = nullptr;
    bool verificado_ = false;
    std::unique_ptr<Reaction<std::vector<std::shared_ptr<FinalizacaoAtendimentoStore>>>> reacao_;
    // A copy of this pointer stays readable after the page is destroyed, unlike the members above.
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
