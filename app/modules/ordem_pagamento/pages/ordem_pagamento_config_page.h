#pragma once

#include <memory>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

class OrdemPagamentoConfigController;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// "Ordem de Pagamento": the terminals paired for payment orders, pairing and unpairing.
class OrdemPagamentoConfigPage : public QWidget {
    Q_OBJECT
public:
    explicit OrdemPagamentoConfigPage(std::shared_ptr<OrdemPagamentoConfigController> controller, QWidget* parent = nullptr);
    ~OrdemPagamentoConfigPage() override;

    OrdemPagamentoConfigController& controller() const { return *c_; }
    QCoro::Task<void> carregar();
    QCoro::Task<void> vincular();
    QCoro::Task<void> remover(int indice);

    QPushButton* vincularPos = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void atualizar();
    void posicionarBotao();

    std::shared_ptr<OrdemPagamentoConfigController> c_;
    QStackedWidget* corpo_ = nullptr;
    QVBoxLayout* lista_ = nullptr;
    QWidget* listaHost_ = nullptr;
    std::vector<std::shared_ptr<void>> reacoes_;
};
