/*
 * Shows the "Novo produto" form and answers with the saved product, or with nothing when it is
 * closed without saving. The dialog builds its fields, lets the controller fill in the base values
 * and copies them into the fields. Lookups and photo choices change the controller's product, and
 * the texts are refreshed from it afterwards. Saving validates, awaits the controller, stores the
 * result in an object shared with show() and closes. Each coroutine checks that the dialog still
 * exists after an await before touching it.
 */
#include "modules/produto/components/produto_cadastro_simplificado/produto_cadastro_simplificado_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/produto/components/foto_produto/foto_produto_controller.h"
#include "modules/produto/components/foto_produto/foto_produto_widget.h"
#include "modules/produto/components/produto_cadastro_simplificado/produto_cadastro_simplificado_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/components/app_theme.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {

QString descricaoDe(const std::optional<QString>& t) { return t.value_or(QString()); }

// Local to this file; callers reach it only through show(), which keeps its own hold on the
// result.
class Dialogo : public DefaultDialog {
public:
    Dialogo(QWidget* context, ProdutoDto base, std::shared_ptr<ProdutoCadastroSimplificadoController> c,
            std::shared_ptr<std::optional<ProdutoDto>> resultado)
        : DefaultDialog(context, new QWidget, opcoes()), base_(std::move(base)), c_(std::move(c)),
          foto_(std::make_shared<FotoProdutoController>()), resultado_(std::move(resultado))
    {
        setObjectName(QStringLiteral("ProdutoCadastroSimplificadoDialog"));
        // A click outside must not throw away a half-filled form.
        setBarrierDismissible(false);
        auto* col = new QVBoxLayout(content());
        col->setContentsMargins(0, 0, 0, 0);
        pilha_ = new QStackedWidget;
        auto* carregando = new LoadWidget(true, QString(), true);
        // The order of the pages matters: atualizarEstado() picks index 0 for the loader and 1 for
        // the form.
        pilha_->addWidget(carregando);
        auto* formulario = new QWidget;
        auto* f = new QVBoxLayout(formulario);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(15);
        // Creates the fields that atualizarEstado() and init() dereference, so it has to come
        // before both.
        montar(f);
        pilha_->addWidget(formulario);
        col->addWidget(pilha_, 1);
        col->addSpacing(15);
        progresso_ = new QProgressBar;
        // Equal minimum and maximum put the bar in its busy mode, as a save reports no progress.
        progresso_->setRange(0, 0);
        progresso_->setTextVisible(false);
        progresso_->setFixedHeight(3);
        progresso_->setVisible(false);
        col->addWidget(progresso_);

        QPointer<Dialogo> self(this);
        ProdutoCadastroSimplificadoController* ctrl = c_.get();
        reacaoForm_ = std::make_unique<Reaction<bool>>([ctrl] { return ctrl->loadingForm(); }, [self](const bool&) {
            if (self) self->atualizarEstado();
        });
        reacaoLoading_ = std::make_unique<Reaction<bool>>([ctrl] { return ctrl->loading(); }, [self](const bool&) {
            if (self) self->atualizarEstado();
        });
        atualizarEstado();
        // Started last, when the reactions are already in place to show its loading state.
        detach(init());
    }

    QCoro::Task<void> salvar()
    {
        // Return in the price field comes straight here, not through the disabled button, so a
        // repeat during a save is stopped at this point.
        if (c_->loading.peek()) co_return;
        if (!form_->validate()) {
            // After the first failed attempt, each later change validates the form again through
            // the connection made in montar().
            form_->setAutovalidate(true);
            co_return;
        }
        QPointer<Dialogo> self(this);
        // Keeps the controller alive for the whole save, even if the dialog goes away meanwhile.
        auto c = c_;
        const QString descricao = descricao_->text().trimmed();
        const QString texto = preco_->text();
        // An empty price counts as 0. Text that does not convert was already stopped by the
        // field's validator, which is why validation comes first.
        const double preco = texto.trimmed().isEmpty() ? 0 : StringExtension::convertToDouble(texto);
        std::exception_ptr erro;
        ProdutoDto salvo;
        try {
            salvo = co_await c->save(descricao, preco);
        } catch (...) {
            // C++ does not allow co_await inside a catch block, so the exception is kept and shown
            // after it.
            erro = std::current_exception();
        }
        if (!self) co_return;
        if (erro) {
            // The dialog stays open with its contents, so the user can try again.
            co_await ErrorDialog::show(this, erro);
            co_return;
        }
        *resultado_ = salvo;
        // The result is already stored when the dialog closes, since show() reads it as soon as
        // its wait ends.
        closeWith(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == fotoWidget_) {
            if (event->type() == QEvent::MouseButtonPress) {
                // Only remembers where the menu should open and lets the press go on to normal
                // handling; the release opens the menu and is consumed.
                posicao_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            } else if (event->type() == QEvent::MouseButtonRelease) {
                if (!c_->loading.peek()) detach(menuFoto());
                return true;
            } else if (event->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent*>(event)->key();
                if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
                    // A key press has no pointer position, so the menu opens at the middle of the
                    // photo.
                    posicao_ = fotoWidget_->mapToGlobal(fotoWidget_->rect().center());
                    if (!c_->loading.peek()) detach(menuFoto());
                    return true;
                }
            }
        }
        return DefaultDialog::eventFilter(watched, event);
    }

private:
    // Static because it runs while the base class is being constructed, before any member exists.
    // The button handlers therefore receive the dialog as an argument when pressed.
    static DefaultDialog::Options opcoes()
    {
        DefaultDialog::Options o;
        o.title = QStringLiteral("Novo produto");
        o.width = 500;
        // The form scrolls within the window; the buttons stay in view.
        o.scrollable = true;
        // The dialog supplies its own CANCELAR button, which checks for a running save.
        o.showCancelButton = false;
        o.key = QStringLiteral("Novo produto");
        o.actions = {DialogAction::text(
                         QStringLiteral("CANCELAR"),
                         [](DefaultDialog& d) {
                             auto& self = static_cast<Dialogo&>(d);
                             // Cancelling is ignored while a save is running, so the dialog cannot
                             // be dismissed here before the outcome is known.
                             if (!self.c_->loading.peek()) d.dismiss();
                         },
                         QStringLiteral("CANCELAR")),
                     DialogAction::text(
                         QStringLiteral("SALVAR"), [](DefaultDialog& d) { detach(static_cast<Dialogo&>(d).salvar()); },
                         QStringLiteral("SALVAR"))};
        return o;
    }

    void montar(QVBoxLayout* f)
    {
        form_ = new FormGroup(this);
        fotoWidget_ = new FotoProdutoWidget(foto_, 160, 160, QMargins(0, 0, 0, 10));
        fotoWidget_->setObjectName(QStringLiteral("Foto produto"));
        fotoWidget_->setToolTip(QStringLiteral("Alterar imagem do produto."));
        // Lets the photo take keyboard focus, without which the keys handled in eventFilter()
        // would never arrive.
        fotoWidget_->setFocusPolicy(Qt::StrongFocus);
        fotoWidget_->setCursor(Qt::PointingHandCursor);
        fotoWidget_->installEventFilter(this);
        f->addWidget(fotoWidget_, 0, Qt::AlignHCenter);

        TextFormField::Options d;
        d.label = QStringLiteral("Descrição");
        d.key = QStringLiteral("TextForm descricao");
        d.validator = utilvano::InputValidator({}, true);
        descricao_ = new TextFormField(d);
        form_->add(descricao_);
        f->addWidget(descricao_);

        BuscaWidget::Options u;
        u.label = QStringLiteral("Unidade");
        u.key = QStringLiteral("Busca widget unidade");
        u.required = true;
        u.onTap = [this] { detach(escolher(0)); };
        u.onClear = [this] {
            // Puts an empty unit in place rather than null, because atualizarTextos() dereferences
            // the unit unchecked.
            c_->produto.peek()->setProdUnidade(ProdUnidadeStoreFactory::novo());
            unidade_->setText(QString());
        };
        unidade_ = new BuscaWidget(u);
        form_->add(unidade_);
        f->addWidget(unidade_);

        BuscaWidget::Options g;
        g.label = QStringLiteral("Grupo");
        g.key = QStringLiteral("Busca widget grupo");
        g.required = true;
        g.onTap = [this] { detach(escolher(1)); };
        g.onClear = [this] {
            c_->produto.peek()->clearProdGrupo();
            // All the texts are refreshed, not just this one, because the subgroup field is
            // enabled or disabled by the group.
            atualizarTextos();
        };
        grupo_ = new BuscaWidget(g);
        form_->add(grupo_);
        f->addWidget(grupo_);

        BuscaWidget::Options s;
        s.label = QStringLiteral("Subgrupo");
        s.key = QStringLiteral("Busca widget subgrupo");
        s.required = true;
        s.validator = [this](const QString& t) -> std::optional<QString> {
            // A disabled subgroup passes, as it cannot be filled in without a group. The missing
            // group is reported by its own required field.
            if (!subgrupo_->isFieldEnabled()) return std::nullopt;
            return t.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Campo obrigatório")) : std::nullopt;
        };
        s.onTap = [this] { detach(escolher(2)); };
        s.onClear = [this] {
            c_->produto.peek()->clearProdSubgrupo();
            subgrupo_->setText(QString());
        };
        subgrupo_ = new BuscaWidget(s);
        form_->add(subgrupo_);
        f->addWidget(subgrupo_);

        NumeroFormField::Options pv;
        pv.label = QStringLiteral("Preço de venda");
        pv.key = QStringLiteral("TextForm preco venda");
        pv.prefix = QStringLiteral("R$");
        pv.permitidos = QStringLiteral(",0123456789");
        pv.mascara = {utilvano::InputMasked::currency(DoubleExtension::moneyWithoutSymbol(0).trimmed())};
        pv.validator = utilvano::InputValidator({std::make_shared<utilvano::CustomValidator>(
                                                    [](const utilvano::OptionalText& t) {
                                                        if (!t || t->trimmed().isEmpty()) return false;
                                                        try {
                                                            StringExtension::convertToDouble(*t);
                                                            return false;
                                                        } catch (...) {
                                                            return true;
                                                        }
                                                    },
                                                    QStringLiteral("Formato inválido"))});
        preco_ = new NumeroFormField(pv);
        // Starts with the same formatted zero that the mask is given.
        preco_->setTextoSemEditar(DoubleExtension::moneyWithoutSymbol(0).trimmed());
        form_->add(preco_);
        f->addWidget(preco_);
        f->addStretch(1);
        // Return moves from the description to the unit, while in the price field it saves.
        connect(descricao_->edit(), &QLineEdit::returnPressed, this, [this] { unidade_->edit()->setFocus(); });
        connect(preco_->edit(), &QLineEdit::returnPressed, this, [this] { detach(salvar()); });
        connect(form_, &FormGroup::changed, this, [this] {
            if (form_->autovalidate()) form_->validate();
        });
    }

    // Runs detached, with nobody awaiting it, so its failure has to be dealt with here.
    QCoro::Task<void> init()
    {
        QPointer<Dialogo> self(this);
        auto c = c_;
        try {
            co_await c->atribuirValoresBase(base_);
        } catch (...) {
            // The form stays as it is; the failure belongs to the log of uncaught errors.
            observable_detail::logFailure(std::current_exception());
            co_return;
        }
        if (!self) co_return;
        // Only now does the product hold its base values. Earlier the fields would have shown the
        // empty new product.
        atualizarTextos();
        descricao_->edit()->setFocus();
    }

    // Copies the product's unit, group and subgroup into the fields. All three are done together
    // because choosing one can change another: a subgroup can bring its own group with it.
    void atualizarTextos()
    {
        auto p = c_->produto.peek();
        unidade_->setText(descricaoDe(p->prodUnidade.peek()->descricao.peek()));
        grupo_->setText(descricaoDe(p->prodGrupo.peek()->descricao.peek()));
        subgrupo_->setText(descricaoDe(p->prodSubgrupo.peek()->descricao.peek()));
        // A group without a description counts as no group, and the subgroup then cannot be
        // edited.
        subgrupo_->setFieldEnabled(!descricaoDe(p->prodGrupo.peek()->descricao.peek()).trimmed().isEmpty());
    }

    // Reads both flags afresh, so either reaction can call it in any order and the result is the
    // same.
    void atualizarEstado()
    {
        const bool carregando = c_->loadingForm.peek();
        const bool salvando = c_->loading.peek();
        pilha_->setCurrentIndex(carregando ? 0 : 1);
        progresso_->setVisible(salvando);
        descricao_->setEnabled(!salvando);
        preco_->setEnabled(!salvando);
        // Covers both CANCELAR and SALVAR while a save is running.
        for (QWidget* b : actionWidgets()) b->setEnabled(!salvando);
    }

    // The lookup pages open under this layer: it steps aside while one is open.
    QCoro::Task<void> escolher(int qual)
    {
        QPointer<Dialogo> self(this);
        auto c = c_;
        setVisible(false);
        std::exception_ptr erro;
        try {
            if (qual == 0) co_await c->selecionarUnidade();
            else if (qual == 1) co_await c->selecionarGrupo();
            else co_await c->selecionarSubgrupo();
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        // Reached after a choice, a closed lookup and a failure alike, so the dialog never stays
        // hidden.
        setVisible(true);
        raise();
        // Refreshed even after an error: the controller sets the subgroup before it reads that
        // subgroup's group, so a failed read can still have changed the product.
        atualizarTextos();
        if (erro) co_await ErrorDialog::show(this, erro);
    }

    QCoro::Task<void> menuFoto()
    {
        QPointer<Dialogo> self(this);
        QList<DefaultPopupMenuItem> itens;
        DefaultPopupMenuItem galeria;
        galeria.icon = AppIcons::icon(AppIcons::Kind::folderOpen, AppTheme::font(), 22);
        galeria.text = QStringLiteral("Galeria");
        galeria.key = QStringLiteral("Galeria");
        // Holds a QPointer rather than this, so a tap after the dialog is gone does nothing.
        galeria.onTap = [self]() -> QCoro::Task<QVariant> {
            if (self) co_await self->galeria();
            co_return QVariant();
        };
        itens << galeria;
        // Removal is offered only when the product has a photo.
        if (c_->produto.peek()->temFotos()) {
            DefaultPopupMenuItem remover;
            remover.icon = AppIcons::icon(AppIcons::Kind::remove, AppTheme::font(), 22);
            remover.text = QStringLiteral("Remover Imagem");
            remover.key = QStringLiteral("Remover Imagem");
            remover.onTap = [self]() -> QCoro::Task<QVariant> {
                if (self) {
                    // The product's photo and the preview are separate; clearing only one would
                    // save something other than what is shown.
                    self->c_->setImagem(std::nullopt);
                    self->foto_->setFoto(std::nullopt);
                }
                co_return QVariant();
            };
            itens << remover;
        }
        // The stored point is in screen coordinates and is turned into the dialog's own here.
        co_await showPopupMenu(this, itens, mapFromGlobal(posicao_));
    }

    QCoro::Task<void> galeria()
    {
        QPointer<Dialogo> self(this);
        // Steps aside for the image page in the same way as escolher() does for the lookups.
        setVisible(false);
        CropImageWidget::Resultado imagens;
        std::exception_ptr erro;
        try {
            imagens = co_await CropImageWidget::abrir(this, CropImageArgs{false, {}});
        } catch (...) {
            erro = std::current_exception();
        }
        if (!self) co_return;
        setVisible(true);
        raise();
        if (erro) {
            co_await ErrorDialog::show(this, erro);
            co_return;
        }
        // Leaving without a picture keeps the current photo.
        if (!imagens || imagens->isEmpty()) co_return;
        // Only the first image is used, and it goes to both the preview and the product to be
        // saved.
        foto_->setFoto(imagens->front());
        c_->setImagem(imagens->front());
    }

    ProdutoDto base_;
    std::shared_ptr<ProdutoCadastroSimplificadoController> c_;
    // Feeds the preview widget only; what gets saved is the photo in the controller's product.
    std::shared_ptr<FotoProdutoController> foto_;
    // Stays empty unless a save succeeds.
    std::shared_ptr<std::optional<ProdutoDto>> resultado_;
    FormGroup* form_ = nullptr;
    QStackedWidget* pilha_ = nullptr;
    QProgressBar* progresso_ = nullptr;
    FotoProdutoWidget* fotoWidget_ = nullptr;
    TextFormField* descricao_ = nullptr;
    BuscaWidget* unidade_ = nullptr;
    BuscaWidget* grupo_ = nullptr;
    BuscaWidget* subgrupo_ = nullptr;
    NumeroFormField* preco_ = nullptr;
    // In screen coordinates, set by the mouse press or by the key that opens the photo menu.
    QPoint posicao_;
    // Both reactions read the controller through a plain pointer, which c_ keeps valid for as long
    // as the dialog holds it.
    std::unique_ptr<Reaction<bool>> reacaoForm_;
    std::unique_ptr<Reaction<bool>> reacaoLoading_;
};

}  // namespace

QCoro::Task<std::optional<ProdutoDto>> ProdutoCadastroSimplificadoDialog::show(
    QWidget* context, ProdutoDto base, std::shared_ptr<ProdutoCadastroSimplificadoController> controller)
{
    // Shared with the dialog, so the answer can still be read after the wait without touching the
    // dialog, which may be gone by then.
    auto resultado = std::make_shared<std::optional<ProdutoDto>>();
    auto* d = new Dialogo(context, std::move(base), std::move(controller), resultado);
    co_await d->showAndWait();
    co_return *resultado;
}
