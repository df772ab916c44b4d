/*
 * Declares a Qt widget that shares ownership of its controller and offers its actions as QCoro
 * coroutines, so a caller can await their end. The types it points to are only forward-declared,
 * so a source that uses them needs their own headers.
 */
#pragma once

#include <memory>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

class PagamentoIntegradoPOSController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TextFormField;
struct PagamentoIntegradoPOSDto;

// "Vodidoziz Erizizoze": this device's name at the hub and the terminals paired with it.
class PagamentoIntegradoPOSPage : public QWidget {
    Q_OBJECT
public:
    explicit PagamentoIntegradoPOSPage(std::shared_ptr<PagamentoIntegradoPOSController> controller, QWidget* parent = nullptr);
    ~PagamentoIntegradoPOSPage() override;

    // Dereferences c_ unchecked, so the page needs a non-null controller.
    PagamentoIntegradoPOSController& controller() const { return *c_; }
    QCoro::Task<void> carregar();
    QCoro::Task<void> editarNome();
    QCoro::Task<void> vincular();
    QCoro::Task<void> remover(int indice);

    TextFormField* nome = nullptr;
    QPushButton* editar = nullptr;
    QPushButton* vincularPos = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void atualizar();
    void construirLinhas();
    void posicionarBotao();

    std::shared_ptr<PagamentoIntegradoPOSController> c_;
    QStackedWidget* corpo_ = nullptr;
    QVBoxLayout* lista_ = nullptr;
    QWidget* listaHost_ = nullptr;
    // Type-erased handles of mixed types; declared after c_, they are released before the page's
    // hold on the controller.
    std::vector<std::shared_ptr<void>> reacoes_;
};
