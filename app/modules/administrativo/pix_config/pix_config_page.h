/*
 * Declares the Pix settings form and the handles by which other code reaches its parts. Loading,
 * saving and leaving are coroutines, so they can wait for work without blocking the interface. The
 * page shares ownership of its controller and keeps plain pointers to its widgets, which start out
 * null.
 */
#pragma once

#include <array>
#include <memory>

#include <QWidget>

#include "shared/module/router.h"

class FormGroup;
class LineEditFormField;
class PixConfigController;
class PixTextoField;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;

// "Pix": the static key, its beneficiary and city, for the counter and the online catalogue.
// Closes returning the saved PixConfigStore, nothing when left without saving.
class PixConfigPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    explicit PixConfigPage(std::shared_ptr<PixConfigController> controller, QWidget* parent = nullptr);
    ~PixConfigPage() override;

    bool podeSair() override;
    QCoro::Task<void> salvar();

    // Dereferences the shared pointer unchecked, so the page needs a non-null controller.
    PixConfigController& controller() const { return *controller_; }
    QCheckBox* caixa() const { return caixa_; }
    QCheckBox* catalogo() const { return catalogo_; }
    QLabel* avisoContaDigital() const { return avisoConta_; }
    // The widget accessors hand out plain pointers, and callers do not take ownership of what they
    // get.
    QComboBox* tipoChave() const { return tipo_; }
    // The key field of the current type.
    LineEditFormField* chave() const;
    LineEditFormField* titular() const;
    LineEditFormField* cidade() const;
    LineEditFormField* descricao() const;
    QToolButton* salvarButton() const { return salvarBtn_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> carregar();
    QCoro::Task<bool> salvarAgora();
    QCoro::Task<void> sair();
    QCoro::Task<void> ligarCatalogo();
    void preencher();
    void atualizarHabilitados();
    void marcarAlterado();

    std::shared_ptr<PixConfigController> controller_;
    FormGroup* form_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QToolButton* salvarBtn_ = nullptr;
    QCheckBox* caixa_ = nullptr;
    QCheckBox* catalogo_ = nullptr;
    QLabel* avisoConta_ = nullptr;
    QComboBox* tipo_ = nullptr;
    // Four key fields sit side by side, and chave() gives the one for the current type. The empty
    // braces set the four pointers to null.
    std::array<PixTextoField*, 4> chaves_{};
    PixTextoField* titular_ = nullptr;
    PixTextoField* cidade_ = nullptr;
    PixTextoField* descricao_ = nullptr;
    bool iniciado_ = false;
    bool saindo_ = false;
    bool preenchendo_ = false;
};
