/*
 * Shows the short product form and returns the stored product with the cost and quantity received.
 * The function show creates a shared result slot, opens a Dialogo on it and waits; only a
 * successful save fills the slot, so leaving in another way returns nothing. The controller's
 * draft product is the source for description, groups, unit and barcode: init and the lookups work
 * on the draft, and the fields are refreshed from it. Description and barcode go back to the draft
 * at save, while cost and quantity travel in the result alone.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/cadastro_produto_entrada_manual_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/entrada_manual_campos.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/cadastro_produto_entrada_manual_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_child_stores.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {

QString textoDe(const std::optional<QString>& t) { return t.value_or(QString()); }

// Both fields get half of the width, and the top alignment keeps them level when one grows taller,
// as with an error message below it.
QHBoxLayout* linha(QWidget* a, QWidget* b)
{
    auto* l = new QHBoxLayout;
    l->setSpacing(12);
    l->addWidget(a, 1, Qt::AlignTop);
    l->addWidget(b, 1, Qt::AlignTop);
    return l;
}

class Dialogo : public DefaultDialog {
public:
    Dialogo(QWidget* context, std::shared_ptr<CadastroProdutoEntradaManualController> c, bool telaCheia, QString textoProduto,
            QString textoCusto, QString textoQuantidade, std::shared_ptr<std::optional<CadastroProdutoEntradaManualResultado>> resultado)
        : DefaultDialog(context, new QWidget, opcoes(telaCheia)), c_(std::move(c)), resultado_(std::move(resultado)),
          textoCusto_(std::move(textoCusto)), textoQuantidade_(std::move(textoQuantidade))
    {
        setObjectName(QStringLiteral("CadastroProdutoEntradaManualDialog"));
        setBarrierDismissible(false);
        auto* col = new QVBoxLayout(content());
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        if (telaCheia) {
            // The whole window, as the full-screen panel it was opened from.
            setPlacement(Placement::end);
            // 1 << 20 is 1048576 pixels, wider than a window, so the panel sets no limit of its
            // own.
            setPanelWidth(1 << 20);
            panel()->setObjectName(QStringLiteral("cadastroProdutoTelaCheia"));
            panel()->setStyleSheet(QStringLiteral("QFrame#cadastroProdutoTelaCheia { background: #F0F1F5; }"));
            auto* voltar = AppBarWidget::action(static_cast<int>(AppIcons::Kind::back), QStringLiteral("Voltar"), QStringLiteral("Voltar"));
            auto* salvar = AppBarWidget::action(static_cast<int>(AppIcons::Kind::check), QStringLiteral("Salvar"), QStringLiteral("Salvar"));
            AppBarWidget::Options o;
            o.actions = {salvar};
            o.automaticallyImplyLeading = false;
            auto* barra = new QHBoxLayout;
            barra->setContentsMargins(0, 0, 0, 0);
            barra->addWidget(voltar);
            barra->addWidget(new AppBarWidget(QStringLiteral("Cadastrar produto"), o), 1);
            col->addLayout(barra);
            connect(voltar, &QToolButton::clicked, this, [this] { dismiss(); });
            connect(salvar, &QToolButton::clicked, this, [this] { detach(save()); });
        }
        // Page 0 is the loading indicator and page 1 the form; the indexes set below depend on
        // this order of insertion.
        pilha_ = new QStackedWidget;
        pilha_->addWidget(new LoadWidget(true, QString(), true));
        auto* formulario = new QWidget;
        auto* f = new QVBoxLayout(formulario);
        f->setContentsMargins(telaCheia ? 16 : 0, telaCheia ? 12 : 0, telaCheia ? 16 : 0, 0);
        f->setSpacing(12);
        // montar creates the widgets that init writes to, so it has to run before init is started
        // at the end of the constructor.
        montar(f);
        pilha_->addWidget(formulario);
        col->addWidget(pilha_, 1);

        CadastroProdutoEntradaManualController* ctrl = c_.get();
        QPointer<Dialogo> self(this);
        // Swaps the pages when the controller's loading state changes. The QPointer turns a call
        // arriving after the dialog is gone into nothing.
        loadingReaction_ = std::make_unique<Reaction<bool>>([ctrl] { return ctrl->loading(); }, [self](const bool& v) {
            if (self) self->pilha_->setCurrentIndex(v ? 0 : 1);
        });
        // Sets the page for the state at this moment. init comes last because a QCoro task starts
        // at once, inside this constructor, and runs up to its first suspension.
        pilha_->setCurrentIndex(ctrl->loading.peek() ? 0 : 1);
        detach(init(std::move(textoProduto)));
    }

    // Stores the product and closes with the result. An invalid form or a failed save leaves the
    // dialog open with its texts, ready for another attempt.
    QCoro::Task<void> save()
    {
        if (!form_->validate()) {
            form_->setAutovalidate(true);
            co_return;
        }
        QPointer<Dialogo> self(this);
        // This copy keeps the controller alive through the save even if the dialog is destroyed
        // meanwhile.
        auto c = c_;
        c->aplicarFormulario(descricao_->text().trimmed(), codigoBarras_->text());
        // Both numbers are read before the wait, so the result carries what was on the form when
        // saving began.
        const double custo = EntradaManualCampos::valor(custo_->text());
        const double quantidade = EntradaManualCampos::valor(quantidade_->text());
        std::exception_ptr erro;
        std::optional<ProdutoDto> salvo;
        try {
            // A coroutine lambda keeps its captures in the lambda object, not in the coroutine
            // frame, so acao has to stay a local that lives until the wait below ends.
            auto acao = [c](LoadingDialogController&) -> QCoro::Task<ProdutoDto> {
                QCoro::Task<ProdutoDto> gravando = c->salvarProduto();
                ProdutoDto r = co_await std::move(gravando);
                co_return r;
            };
            QCoro::Task<ProdutoDto> progresso = LoadingDialog::inProgress<ProdutoDto>(this, QStringLiteral("Salvando..."), acao);
            salvo = co_await std::move(progresso);
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        if (erro) {
            co_await ErrorDialog::show(this, erro);
            co_return;
        }
        *resultado_ = CadastroProdutoEntradaManualResultado{custo, *salvo, quantidade};
        // The slot is filled before closing, because closing lets show continue and read it.
        closeWith(true);
    }

private:
    // Static because it runs while the base class is being built, before the members of Dialogo
    // exist.
    static DefaultDialog::Options opcoes(bool telaCheia)
    {
        DefaultDialog::Options o;
        o.showCancelButton = false;
        o.key = QStringLiteral("Cadastrar produto");
        o.scrollable = true;
        // Full screen brings its own bar with title, back and save, so the standard title, width
        // and buttons are left out.
        if (telaCheia) return o;
        o.title = QStringLiteral("Cadastrar produto");
        o.width = 500;
        // The callbacks receive the base type; the cast to Dialogo holds because opcoes is private
        // and used by its constructor alone.
        o.actions = {DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.dismiss(); }, QStringLiteral("CANCELAR")),
                     DialogAction::text(QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { detach(static_cast<Dialogo&>(d).save()); },
                                        QStringLiteral("CONFIRMAR"))};
        return o;
    }

    void montar(QVBoxLayout* f)
    {
        form_ = new FormGroup(this);
        TextFormField::Options d;
        d.label = QStringLiteral("Descrição");
        d.key = QStringLiteral("Descrição");
        d.validator = utilvano::InputValidator({}, true);
        descricao_ = new TextFormField(d);
        form_->add(descricao_);
        f->addWidget(descricao_);

        BuscaWidget::Options g;
        g.label = QStringLiteral("Grupo");
        g.key = QStringLiteral("Grupo");
        g.required = true;
        // 0 picks the group here, 1 the subgroup and 2 the unit; escolher branches on these
        // numbers.
        g.onTap = [this] { detach(escolher(0)); };
        // A subgroup belongs to its group, so clearing the group replaces both stores.
        // atualizarTextos then refreshes the texts and disables the subgroup field if the new
        // group has no description.
        g.onClear = [this] {
            auto p = c_->produto.peek();
            p->setProdGrupo(ProdGrupoStoreFactory::novo());
            p->setProdSubgrupo(ProdSubgrupoStoreFactory::novo());
            atualizarTextos();
        };
        grupo_ = new BuscaWidget(g);
        BuscaWidget::Options s;
        s.label = QStringLiteral("Subgrupo");
        s.key = QStringLiteral("Subgrupo");
        s.required = true;
        s.onTap = [this] { detach(escolher(1)); };
        s.onClear = [this] {
            c_->produto.peek()->setProdSubgrupo(ProdSubgrupoStoreFactory::novo());
            subgrupo_->setText(QString());
        };
        subgrupo_ = new BuscaWidget(s);
        form_->add(grupo_);
        form_->add(subgrupo_);
        f->addLayout(linha(grupo_, subgrupo_));

        BuscaWidget::Options u;
        u.label = QStringLiteral("Unidade");
        u.key = QStringLiteral("Unidade");
        u.required = true;
        u.onTap = [this] { detach(escolher(2)); };
        u.onClear = [this] {
            c_->produto.peek()->setProdUnidade(ProdUnidadeStoreFactory::novo());
            unidade_->setText(QString());
        };
        unidade_ = new BuscaWidget(u);
        NumeroFormField::Options cb;
        cb.label = QStringLiteral("Código de barras");
        cb.key = QStringLiteral("Código de barras");
        cb.permitidos = QStringLiteral(",0123456789");
        codigoBarras_ = new NumeroFormField(cb);
        form_->add(unidade_);
        form_->add(codigoBarras_);
        f->addLayout(linha(unidade_, codigoBarras_));

        auto* entrada = new QLabel(QStringLiteral("Entrada"));
        entrada->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
        f->addWidget(entrada);
        auto* dica = new QLabel(QStringLiteral("Informe o preço de custo e quantidade recebida."));
        dica->setWordWrap(true);
        dica->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
        f->addWidget(dica);
        // Neither field is given anything to do on a change; Enter in the quantity saves, just as
        // CONFIRMAR does.
        custo_ = EntradaManualCampos::precoCusto(QString(), {});
        quantidade_ = EntradaManualCampos::quantidade(QString(), {}, [this] { detach(save()); });
        form_->add(custo_);
        form_->add(quantidade_);
        f->addLayout(linha(custo_, quantidade_));
        f->addStretch(1);
        connect(custo_->edit(), &QLineEdit::returnPressed, this, [this] { quantidade_->edit()->setFocus(); });
        connect(form_, &FormGroup::changed, this, [this] {
            if (form_->autovalidate()) form_->validate();
        });
    }

    // Loads the draft from the text typed in the item panel and copies it to the fields. A failed
    // load doesn't end the method: the steps after it still run, so the cost and quantity come
    // over.
    QCoro::Task<void> init(QString texto)
    {
        QPointer<Dialogo> self(this);
        auto c = c_;
        try {
            QCoro::Task<void> carregando = c->load(texto);
            co_await std::move(carregando);
        } catch (...) {
            // Shown with empty fields; the failure belongs to the log of unexpected errors.
            observable_detail::logFailure(std::current_exception());
        }
        if (!self) co_return;
        atualizarTextos();
        auto p = c_->produto.peek();
        descricao_->setText(p->descricao.peek());
        const auto& codigos = p->codigosBarras->items();
        codigoBarras_->setTextoSemEditar(codigos.empty() ? QString() : textoDe(codigos.front()->codigoBarra.peek()));
        // Written after the load, replacing the starting texts montar gave these fields: a
        // quantity of 3 typed in the item panel is still 3 here.
        custo_->setTextoSemEditar(textoCusto_);
        quantidade_->edit()->setText(textoQuantidade_);
        descricao_->edit()->setFocus();
    }

    void atualizarTextos()
    {
        auto p = c_->produto.peek();
        grupo_->setText(textoDe(p->prodGrupo.peek()->descricao.peek()));
        subgrupo_->setText(textoDe(p->prodSubgrupo.peek()->descricao.peek()));
        // A subgroup can be chosen only within a group, so the field stays disabled while the
        // group's description is blank.
        subgrupo_->setFieldEnabled(!textoDe(p->prodGrupo.peek()->descricao.peek()).trimmed().isEmpty());
        unidade_->setText(textoDe(p->prodUnidade.peek()->descricao.peek()));
    }

    // The lookup pages open under this layer: it steps aside while one is open.
    QCoro::Task<void> escolher(int qual)
    {
        QPointer<Dialogo> self(this);
        auto c = c_;
        setVisible(false);
        std::exception_ptr erro;
        try {
            if (qual == 0) {
                // The returned bool is not needed, as the fields are reread from the draft
                // whatever the outcome.
                QCoro::Task<bool> t = c->selecionarGrupo();
                co_await std::move(t);
            } else if (qual == 1) {
                QCoro::Task<void> t = c->selecionarSubgrupo();
                co_await std::move(t);
            } else {
                QCoro::Task<void> t = c->selecionarUnidade();
                co_await std::move(t);
            }
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        // Shown again before the error message, since ErrorDialog is opened with this dialog as
        // its context.
        setVisible(true);
        raise();
        atualizarTextos();
        if (erro) co_await ErrorDialog::show(this, erro);
    }

    std::shared_ptr<CadastroProdutoEntradaManualController> c_;
    std::shared_ptr<std::optional<CadastroProdutoEntradaManualResultado>> resultado_;
    QString textoCusto_;
    QString textoQuantidade_;
    FormGroup* form_ = nullptr;
    QStackedWidget* pilha_ = nullptr;
    TextFormField* descricao_ = nullptr;
    BuscaWidget* grupo_ = nullptr;
    BuscaWidget* subgrupo_ = nullptr;
    BuscaWidget* unidade_ = nullptr;
    NumeroFormField* codigoBarras_ = nullptr;
    NumeroFormField* custo_ = nullptr;
    NumericUpDownFormFieldWidget* quantidade_ = nullptr;
    // Declared last so that it is destroyed first, while c_, whose controller it reads through a
    // raw pointer, still exists.
    std::unique_ptr<Reaction<bool>> loadingReaction_;
};

}  // namespace

QCoro::Task<std::optional<CadastroProdutoEntradaManualResultado>> CadastroProdutoEntradaManualDialog::show(
    QWidget* context, std::shared_ptr<CadastroProdutoEntradaManualController> controller, const QString& textoProduto, bool telaCheia,
    const QString& textoPrecoCusto, const QString& textoQuantidade)
{
    auto resultado = std::make_shared<std::optional<CadastroProdutoEntradaManualResultado>>();
    auto* d = new Dialogo(context, std::move(controller), telaCheia, textoProduto, textoPrecoCusto, textoQuantidade, resultado);
    co_await d->showAndWait();
    // The dialog may be gone by now; resultado holds its own share of the slot.
    co_return *resultado;
}
