/*
 * Builds the list pages for groups, units, products and subgroups, and the edit pages for a group
 * and a unit. The list functions turn each DTO into a row of texts and leave loading to the
 * controller they are given. The edit pages write field changes straight into the controller's
 * store, and reactions on that store redraw the dependent parts. Subgroup texts are asked for in
 * one shared dialog, used by both the subgroup list, which saves at once, and the group page,
 * which changes the group being edited. Coroutines check a QPointer after waiting, since the page
 * may be gone by then.
 */
#include "modules/produto/pages/catalogo_pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/classes/background.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/record_fields.h"
#include "shared/components/page_ui_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/masked/text_input_formatter.h"
#include "utilvano/validators/validator.h"

namespace catalogo_pages {

// modoBusca is used twice: it selects the search bar on opening and tells the list that it is in
// search mode. The DTO travels inside the row next to its texts, and a missing description becomes
// an empty text.
QWidget* listaGrupos(std::shared_ptr<ProdGrupoController> controller, bool modoBusca)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = modoBusca;
    return new DefaultList<ProdGrupoDto>(
        std::move(controller),
        [](const ProdGrupoDto& g) {
            return DefaultListItem<ProdGrupoDto>{{g.descricao.value_or(QString()), g.prodSubgruposDisplay(), {}}, g, {}};
        },
        modoBusca, QStringLiteral("Grupos e subgrupos"), o);
}

QWidget* listaUnidades(std::shared_ptr<ProdUnidadeController> controller, bool modoBusca)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = modoBusca;
    return new DefaultList<ProdUnidadeDto>(
        std::move(controller),
        [](const ProdUnidadeDto& u) {
            return DefaultListItem<ProdUnidadeDto>{{u.descricao.value_or(QString()), u.numeroCasasDecimaisDisplay(), {}}, u, {}};
        },
        modoBusca, QStringLiteral("Unidades"), o);
}

QWidget* listaProdutos(std::shared_ptr<ProdutoBuscaController> controller, bool modoBusca, bool botaoAdicionar,
                       std::optional<DefaultListInfo> info)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = modoBusca;
    o.visibilityFloatActionButton = botaoAdicionar;
    o.info = std::move(info);
    return new DefaultList<ProdutoDto>(
        std::move(controller),
        [](const ProdutoDto& p) {
            QString direita;
            // A multissabor product shows its kind in place of price and stock. Other products
            // show the price, two spaces, then the quantity in the product's own number of
            // decimals and the unit.
            if (p.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
                direita = QStringLiteral("Multissabor");
            } else {
                direita = DoubleExtension::money(p.precoVenda) + QStringLiteral("  ") +
                          DoubleExtension::numberFormat(p.qtdEstoque, p.numeroCasasDecimaisEstoque).trimmed() +
                          QLatin1Char(' ') + p.prodUnidade->descricao.value_or(QString());
            }
            // The separator is added even when a description is missing, so a product with neither
            // shows just " - ".
            const QString grupo =
                p.prodGrupo->descricao.value_or(QString()) + QStringLiteral(" - ") + p.prodSubgrupo->descricao.value_or(QString());
            return DefaultListItem<ProdutoDto>{{p.descricao.value_or(QString()), grupo, direita}, p, {}};
        },
        modoBusca, QStringLiteral("Produtos"), o);
}

// Asks for a subgroup's description, prefilled when one is passed. validar returns the error text,
// or nullopt when the text is acceptable. The result is the text as typed, not trimmed, or nullopt
// when the dialog closes without a value, so callers can tell a cancel from an answer.
QCoro::Task<std::optional<QString>> adicionarSubgrupoDialog(QWidget* context, const std::optional<QString>& descricao,
                                                             std::function<std::optional<QString>(const QString&)> validar)
{
    TextFormField::Options f;
    f.label = QStringLiteral("Descrição do subgrupo");
    f.key = QStringLiteral("TextForm descricao subgrupo");
    f.initialValue = descricao.value_or(QString());
    f.validator = utilvano::InputValidator(
        {std::make_shared<utilvano::CustomValidator>(
            [validar](const utilvano::OptionalText& t) { return validar(t.value_or(QString())).has_value(); }, QString())},
        true);
    auto* campo = new TextFormField(f);
    // The message of the check that failed: the validator carries one message only.
    auto* form = new FormGroup(campo);
    form->add(campo);
    DefaultDialogOptions o;
    o.title = QStringLiteral("Adicionar subgrupo");
    o.key = QStringLiteral("Adicionar subgrupo");
    // The check runs again on confirming, because the field may not have been validated yet. On an
    // error the dialog stays open, and autovalidation is turned on so the mark follows further
    // typing. The dialog comes in as an argument because it is created after this lambda.
    auto confirmar = [campo, form, validar](DefaultDialog& d) {
        const std::optional<QString> erro = validar(campo->text());
        if (erro) {
            form->setAutovalidate(true);
            campo->validate();
            return;
        }
        d.closeWith(campo->text());
    };
    o.actions << DialogAction::text(QStringLiteral("ADICIONAR"), confirmar, QStringLiteral("ADICIONAR"));
    auto* dialog = new DefaultDialog(context, campo, o);
    // Enter goes through the same check as the button, so it cannot close the dialog with a
    // refused text.
    QObject::connect(campo->edit(), &QLineEdit::returnPressed, dialog, [dialog, confirmar] { confirmar(*dialog); });
    campo->edit()->setFocus();
    const QVariant r = co_await dialog->showAndWait();
    if (!r.isValid() || r.isNull()) co_return std::nullopt;
    co_return r.toString();
}

QWidget* listaSubgrupos(std::shared_ptr<ProdSubgrupoController> controller)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = true;
    // The list's own round "+" look; shown only where a subgroup may be added.
    auto* fab = new QToolButton;
    fab->setObjectName(QStringLiteral("FAB"));
    fab->setToolTip(QStringLiteral("Adicionar"));
    fab->setAccessibleName(QStringLiteral("Adicionar"));
    fab->setIcon(AppIcons::icon(AppIcons::Kind::add, QColor::fromRgba(AppTheme::current().fontInSecondaryColor), 26));
    fab->setIconSize(QSize(26, 26));
    fab->setFixedSize(56, 56);
    fab->setCursor(Qt::PointingHandCursor);
    // The permission is asked once, while the page is built; a later change does not show or hide
    // the button.
    fab->setVisible(controller->podeAdicionar());
    o.floatingActionButton = fab;
    auto* page = new DefaultList<ProdSubgrupoDto>(
        controller,
        [](const ProdSubgrupoDto& s) { return DefaultListItem<ProdSubgrupoDto>{{s.descricao.value_or(QString()), {}, {}}, s, {}}; },
        true, QStringLiteral("Subgrupos - ") + controller->grupo.descricao.value_or(QString()), o);
    QObject::connect(fab, &QToolButton::clicked, page, [page, controller] {
        // The lambda captures nothing and takes its state as parameters, which are copied into the
        // coroutine's frame. Captures would live in the closure, a temporary that is gone once the
        // coroutine has suspended and the click handler has returned.
        detach([](QPointer<QWidget> self, std::shared_ptr<ProdSubgrupoController> c) -> QCoro::Task<void> {
            ProdSubgrupoController* raw = c.get();
            // Turns the controller's throwing check into the error-or-nullopt form the dialog
            // expects. Blank text is refused first; an exception other than AppException is not
            // caught here. The raw pointer stays valid because c lives in the same frame.
            auto validar = [raw](const QString& t) -> std::optional<QString> {
                if (t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
                try {
                    raw->validaDescricao(t);
                } catch (const AppException& e) {
                    return e.message();
                }
                return std::nullopt;
            };
            // A failed save shows its error and opens the dialog again, empty. The loop ends on a
            // cancel, a finished save or a destroyed page.
            while (self) {
                const std::optional<QString> texto = co_await adicionarSubgrupoDialog(self, std::nullopt, validar);
                if (!texto || !self) co_return;
                ProdSubgrupoDto novo;
                novo.descricao = *texto;
                const QString mensagem = BaseCentralizadaContext::ativada() ? QStringLiteral("Salvando na nuvem")
                                                                            : QStringLiteral("Salvando");
                // co_await is not allowed inside a catch block, so the exception is kept here and
                // shown after it.
                std::exception_ptr erro;
                std::optional<ProdSubgrupoDto> salvo;
                try {
                    // op and the DTO copy it captures are locals of this frame, so they outlast
                    // the wait for the save. The inner coroutine hands saveOrUpdate to
                    // Background::run while the progress dialog is up.
                    std::function<QCoro::Task<ProdSubgrupoDto>(LoadingDialogController&)> op =
                        [c, novo](LoadingDialogController&) -> QCoro::Task<ProdSubgrupoDto> {
                        auto work = [c, novo] { return c->saveOrUpdate(novo); };
                        QCoro::Task<ProdSubgrupoDto> t = Background::run(work);
                        ProdSubgrupoDto r = co_await std::move(t);
                        co_return r;
                    };
                    QCoro::Task<ProdSubgrupoDto> running = LoadingDialog::inProgress<ProdSubgrupoDto>(self, mensagem, op);
                    salvo = co_await std::move(running);
                } catch (...) {
                    erro = std::current_exception();
                }
                if (!self) co_return;
                if (salvo) {
                    // Passes on the DTO that saveOrUpdate returned, not novo, which holds just the
                    // typed description.
                    c->notifyOnDataChanged(*salvo, false);
                    co_return;
                }
                co_await ErrorDialog::show(self, erro);
            }
        }(page, controller));
    });
    return page;
}

}  // namespace catalogo_pages

// Lays out a title, an initially empty box for the rows and the add button. Rows are made in
// redesenhar(), called once at the end here and then by the reaction.
ListaSubgrupoWidget::ListaSubgrupoWidget(std::shared_ptr<ProdGrupoCadastroController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Subgrupos"));
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    col->addWidget(titulo);
    auto* box = new QWidget;
    linhas_ = new QVBoxLayout(box);
    linhas_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(box);
    auto* adicionar = new QToolButton;
    adicionar->setObjectName(QStringLiteral("Adicionar subgrupo"));
    adicionar->setText(QStringLiteral("Adicionar subgrupo"));
    adicionar->setIcon(AppIcons::icon(AppIcons::Kind::addCircle, AppTheme::primary(), 20));
    adicionar->setIconSize(QSize(20, 20));
    adicionar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    adicionar->setCursor(Qt::PointingHandCursor);
    adicionar->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 8px; "
                                            "padding: 8px 10px; color: %1; font-weight: 600; }"
                                            "QToolButton:hover { background: %2; }")
                                 .arg(AppTheme::primary().name(), AppTheme::primary().lighter(185).name()));
    connect(adicionar, &QToolButton::clicked, this, [this] { detach(this->adicionar()); });
    col->addWidget(adicionar);
    ProdGrupoCadastroController* c = c_.get();
    QPointer<ListaSubgrupoWidget> self(this);
    reacao_ = std::make_unique<Reaction<size_t>>(
        [c] {
            size_t n = 0;
            for (const auto& s : c->grupo()->subgruposOriginal.items()) {
                (void)s->descricao();
                if (!s->dataHoraDeletado()) ++n;
            }
            // Packs two counts into one number: subgroups not stamped deleted, and the total.
            // Three with one deleted give 2 * 1000003 + 3 = 2000009; adding a live one gives
            // 3000013. Stamping one as deleted changes the number although the total stays the
            // same.
            return n * 1000003u + c->grupo()->subgruposOriginal.size();
        },
        [self](const size_t&) {
            if (self) self->redesenhar();
        });
    redesenhar();
}

void ListaSubgrupoWidget::redesenhar()
{
    // takeAt() hands the layout item to the caller, hence the delete. The row widget goes through
    // deleteLater(), so it is not destroyed while one of its buttons may still be delivering a
    // click.
    while (QLayoutItem* item = linhas_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const auto& s : c_->grupo.peek()->subgrupos()) {
        auto* linha = new QWidget;
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 0, 0, 0);
        auto* nome = new QPushButton(s->descricao.peek().value_or(QString()));
        nome->setObjectName(QStringLiteral("Subgrupo ") + s->descricao.peek().value_or(QString()));
        nome->setFlat(true);
        nome->setCursor(Qt::PointingHandCursor);
        // A row of the list, not a call to action: the field's white with a thin border.
        nome->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid #E0E0E0; "
                                           "border-radius: 8px; text-align: left; padding: 10px 12px; font-weight: 400; }"
                                           "QPushButton:hover { background: #FAFAFA; }")
                                .arg(AppTheme::font().name()));
        nome->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* remover = AppBarWidget::action(int(AppIcons::Kind::remove), QStringLiteral("Remover"),
                                             QStringLiteral("Remover ") + s->descricao.peek().value_or(QString()));
        l->addWidget(nome, 1);
        l->addWidget(remover);
        // The captured shared_ptr keeps the subgroup's store alive for the row's buttons, and the
        // coroutine takes its own copy for the time its dialog is open.
        connect(nome, &QPushButton::clicked, this, [this, s] { detach(editar(s)); });
        connect(remover, &QToolButton::clicked, this, [this, s] { detach(this->remover(s)); });
        linhas_->addWidget(linha);
    }
}

// Adds to the group being edited through the controller, with no save here. The text is checked in
// the dialog and again by validaDescricaoSubgrupo(), which reports by throwing. The nullopt given
// to the dialog's check says there is no earlier description.
QCoro::Task<void> ListaSubgrupoWidget::adicionar()
{
    QPointer<ListaSubgrupoWidget> self(this);
    ProdGrupoCadastroController* c = c_.get();
    auto validar = [c](const QString& t) { return c->erroDescricaoSubgrupo(t, std::nullopt); };
    const std::optional<QString> texto = co_await catalogo_pages::adicionarSubgrupoDialog(this, std::nullopt, validar);
    if (!self || !texto) co_return;
    std::exception_ptr erro;
    try {
        c_->validaDescricaoSubgrupo(texto);
        auto novo = ProdSubgrupoStoreFactory::novo();
        novo->setDescricao(*texto);
        c_->adicionarSubgrupo(novo);
    } catch (...) {
        erro = std::current_exception();
    }
    // Nothing has been awaited since the check of self above, so this is still valid here.
    if (erro) co_await ErrorDialog::show(this, erro);
}

QCoro::Task<void> ListaSubgrupoWidget::editar(std::shared_ptr<ProdSubgrupoStore> subgrupo)
{
    QPointer<ListaSubgrupoWidget> self(this);
    ProdGrupoCadastroController* c = c_.get();
    const std::optional<QString> original = subgrupo->descricao.peek();
    // The check also receives the description held before editing, so it can tell the subgroup's
    // own text from a new one. It was copied before the dialog opened.
    auto validar = [c, original](const QString& t) { return c->erroDescricaoSubgrupo(t, original.value_or(QString())); };
    const std::optional<QString> texto = co_await catalogo_pages::adicionarSubgrupoDialog(this, original, validar);
    if (!self || !texto) co_return;
    subgrupo->setDescricao(*texto);
}

QCoro::Task<void> ListaSubgrupoWidget::remover(std::shared_ptr<ProdSubgrupoStore> subgrupo)
{
    QPointer<ListaSubgrupoWidget> self(this);
    auto* texto = new QLabel(QStringLiteral("Deletar subgrupo \"") + subgrupo->descricao.peek().value_or(QString()) +
                             QStringLiteral("\"?"));
    DefaultDialogOptions o;
    o.key = QStringLiteral("Deletar subgrupo");
    o.actions << DialogAction::text(QStringLiteral("DELETAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("DELETAR"));
    auto* dialog = new DefaultDialog(this, texto, o);
    const QVariant r = co_await dialog->showAndWait();
    // Closing the dialog without DELETAR gives a result that converts to false, which counts as a
    // no.
    if (!self || r.toBool() != true) co_return;
    std::exception_ptr erro;
    try {
        // Awaited inside the try so that an error thrown after the removal has suspended is caught
        // too. That wait is also why self is tested again before the error is shown.
        co_await c_->removerSubgrupo(subgrupo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(this, erro);
}

// The base class is initialised before the members, so it gets its copy of the controller before
// c_ takes the parameter by move.
ProdGrupoCadastroPage::ProdGrupoCadastroPage(std::shared_ptr<ProdGrupoCadastroController> controller,
                                             std::optional<ProdGrupoDto> grupo, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Grupo"), controller, {}, parent), c_(std::move(controller))
{
    // Has to come before the field and the list, which read the controller's group while they are
    // built. Without a DTO the group already in the controller is used.
    if (grupo) c_->grupo = ProdGrupoStoreFactory::fromDto(*grupo);
    c_->ui = std::make_shared<PageUiWidget>(this);
    ProdGrupoCadastroController* c = c_.get();
    auto* campo = recordTextField(
        QStringLiteral("Descrição"), c_->grupo.peek()->descricao.peek().value_or(QString()),
        [c](const QString& t) { c->grupo.peek()->setDescricao(t); }, utilvano::InputValidator({}, true), QString(),
        QStringLiteral("TextForm descricao"));
    addField(campo);
    lista_ = new ListaSubgrupoWidget(c_);
    addWidget(lista_);
    campo->edit()->setFocus();
    // Comes last, when the fields and the list are already in the form.
    start();
}

ProdUnidadeCadastroPage::ProdUnidadeCadastroPage(std::shared_ptr<ProdUnidadeCadastroController> controller,
                                                 std::optional<ProdUnidadeDto> unidade, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Unidade"), controller, {}, parent), c_(std::move(controller))
{
    // As on the group page, the store is put in place before the fields take their initial values
    // from it.
    if (unidade) c_->unidade = ProdUnidadeStoreFactory::fromDto(*unidade);
    c_->ui = std::make_shared<PageUiWidget>(this);
    ProdUnidadeCadastroController* c = c_.get();
    auto* descricao = recordTextField(
        QStringLiteral("Descrição"), c_->unidade.peek()->descricao.peek().value_or(QString()),
        [c](const QString& t) { c->unidade.peek()->setDescricao(t); }, utilvano::InputValidator({}, true), QString(),
        QStringLiteral("TextForm descricao"));
    addField(descricao);

    // Blank text means 0 decimals. Text that does not fit an int keeps the current value: with 2
    // stored, "3" gives 3, "" gives 0 and "99999999999" leaves 2.
    auto casasDoTexto = [](const QString& t, int atual) {
        bool ok = false;
        const int n = t.trimmed().isEmpty() ? 0 : t.toInt(&ok);
        return t.trimmed().isEmpty() || ok ? n : atual;
    };
    TextFormField::Options cd;
    cd.label = QStringLiteral("Casas decimais");
    cd.key = QStringLiteral("TextForm casas decimais");
    cd.initialValue = QString::number(c_->unidade.peek()->numeroCasasDecimais.peek());
    cd.validator = utilvano::InputValidator({std::make_shared<utilvano::ValorMaximoValidator>(4)}, true);
    cd.onSaved = [c, casasDoTexto](const QString& t) {
        c->unidade.peek()->setNumeroCasasDecimais(casasDoTexto(t, c->unidade.peek()->numeroCasasDecimais.peek()));
    };
    auto* casas = new TextFormField(cd);
    utilvano::LineEditFormatter::install(
        casas->edit(), {std::make_shared<utilvano::AllowCharactersInputFormatter>(QStringLiteral("0123456789"))});
    casas->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Writes while the user types, so the reaction below can refresh the checkbox at once; onSaved
    // applies the same conversion to the text when the form is saved.
    connect(casas->edit(), &QLineEdit::textEdited, this, [c, casasDoTexto](const QString& t) {
        c->unidade.peek()->setNumeroCasasDecimais(casasDoTexto(t, c->unidade.peek()->numeroCasasDecimais.peek()));
    });
    addField(casas);

    pesar_ = new QCheckBox(QStringLiteral("Pesar no caixa"));
    pesar_->setObjectName(QStringLiteral("Pesar no caixa"));
    addWidget(pesar_);
    auto* nota = new QLabel(
        QStringLiteral("Produtos deste tipo de unidade serão pesados automaticamente pelo sistema na balança de checkout."));
    nota->setWordWrap(true);
    addWidget(nota);
    // clicked comes from the user and not from setChecked() in atualizarSwitch(), so the
    // changed-by-user mark is not set by a mere refresh.
    connect(pesar_, &QCheckBox::clicked, this, [c](bool v) {
        c->unidade.peek()->setPesadaNoCaixa(v);
        c->unidade.peek()->setPesadaNoCaixaAlteradoPeloUsuario(true);
    });
    QPointer<ProdUnidadeCadastroPage> self(this);
    reacao_ = std::make_unique<Reaction<int>>(
        [c] { return c->unidade()->numeroCasasDecimais() * 2 + (c->unidade()->pesadaNoCaixa() ? 1 : 0); },
        [self](const int&) {
            if (self) self->atualizarSwitch();
        });
    atualizarSwitch();
    descricao->edit()->setFocus();
    start();
}

// Copies the store's state to the checkbox and asks the store whether the user may change it. The
// constructor calls this once for the first state, the reaction afterwards.
void ProdUnidadeCadastroPage::atualizarSwitch()
{
    const auto& u = c_->unidade.peek();
    pesar_->setChecked(u->pesadaNoCaixa.peek());
    pesar_->setEnabled(u->habilitarPesadaNoCaixa());
}
