/*
 * Looks a product up by barcode, shows what was found and, if the user accepts it, puts it in
 * place of the controller's current product. One dialog asks for the code and runs buscar(), which
 * awaits the controller's lookup and then opens a second, full-window route with the summary. That
 * route's answer travels back through buscar(), which updates the controller and closes the first
 * dialog with the same true or false. The controller is shared by both windows, and its loading
 * flag switches the first one between form and waiting text.
 */
#include "modules/produto/pages/cadastro/components/cadastro_automatico_produto_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/produto/components/foto_produto/foto_produto_controller.h"
#include "modules/produto/components/foto_produto/foto_produto_widget.h"
#include "modules/produto/components/input_codigo_barras_com_teclado.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/validators/validator.h"

namespace {
DefaultDialog::Options opcoesDialogo()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Cadastro automático");
    o.key = QStringLiteral("CadastroAutomaticoProdutoDialog");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 400;
    // The cast holds because these options are passed to CadastroAutomaticoProdutoDialog alone;
    // reusing them for another DefaultDialog would make it invalid.
    o.actions = {DialogAction::text(
        QStringLiteral("BUSCAR PRODUTO"),
        [](DefaultDialog& d) { detach(static_cast<CadastroAutomaticoProdutoDialog&>(d).buscar()); }, QStringLiteral("BUSCAR PRODUTO"))};
    // Replaced in the constructor body, once the field and keypad that the real handler reads
    // exist.
    o.onKey = [](QKeyEvent*) {};
    return o;
}

// Missing text and text of blanks both come back empty, so linhas() has a single case to test: no
// value and "  " each give "".
QString ouSemInformacao(const std::optional<QString>& t) { return t.value_or(QString()).trimmed(); }
}  // namespace

// ---- dialog ----

CadastroAutomaticoProdutoDialog::CadastroAutomaticoProdutoDialog(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                                                 const QString& inicial)
    : DefaultDialog(context, new QWidget, opcoesDialogo()), c_(std::move(controller))
{
    setBarrierDismissible(false);
    // Page order matters: the form is index 0 and the waiting page index 1, and both estado() and
    // mostrarCarregando() use these numbers.
    corpo_ = new QStackedWidget;
    auto* formulario = new QWidget;
    auto* col = new QVBoxLayout(formulario);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(12);
    auto* figura = new QLabel;
    figura->setObjectName(QStringLiteral("figuraCadastroAutomatico"));
    AppIcons::setSvgOn(figura, QStringLiteral("icons/icon_cadastro_automatico_produto.svg"), 40);
    topo->addWidget(figura, 0, Qt::AlignTop);
    auto* texto = new QLabel(QStringLiteral("Busque os dados do produto no nosso servidor online."));
    texto->setWordWrap(true);
    topo->addWidget(texto, 1);
    col->addLayout(topo);
    col->addSpacing(16);

    form_ = new FormGroup(this);
    TextFormField::Options f;
    f.label = QStringLiteral("Código de barras");
    f.key = QStringLiteral("TextForm codigo barras");
    f.initialValue = inicial;
    f.validator = utilvano::InputValidator({}, true);
    campo_ = new TextFormField(f);
    // The pattern filters what is typed or pasted down to digits and sets no length, so codes of 8
    // and of 13 digits both get through it. The input hint below merely asks an on-screen keyboard
    // for digits and rejects nothing itself.
    campo_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), campo_->edit()));
    campo_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    form_->add(campo_);
    connect(campo_->edit(), &QLineEdit::returnPressed, this, [this] { detach(buscar()); });
    // Edits are checked again once a failed buscar() has turned autovalidation on, so no error
    // appears while the first code is being typed.
    connect(campo_, &FormField::changed, this, [this] {
        if (form_->autovalidate()) campo_->validate();
    });
    entrada_ = new InputCodigoBarrasComTeclado(campo_);
    col->addWidget(entrada_);
    corpo_->addWidget(formulario);
    corpo_->addWidget(new LoadWidget(true, QStringLiteral("Buscando produto no servidor, aguarde..."), true));
    auto* raiz = new QVBoxLayout(content());
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(corpo_);

    // Enter while the field itself lacks the focus (the keypad holds it) searches too.
    options_.onKey = [this](QKeyEvent* e) {
        // With the focus in the field, returnPressed already starts the search; without this test
        // one key press could start it twice.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !campo_->edit()->hasFocus()) {
            if (entrada_->teclado()->hasFocus()) entrada_->teclado()->clearFocus();
            detach(buscar());
        } else if (e->key() == Qt::Key_Escape && !buscando_) {
            // Reached when no search is under way, so Escape cannot close the dialog beneath a
            // pending buscar().
            dismiss();
        }
    };
    QPointer<CadastroAutomaticoProdutoDialog> self(this);
    ProdutoCadastroController* c = c_.get();
    // The reading side holds a plain pointer, which stays valid because reacao_ is declared after
    // c_ and is therefore destroyed before it. The effect goes through the QPointer and does
    // nothing once the dialog is gone.
    reacao_ = std::make_unique<Reaction<bool>>([c] { return c->isLoading(); }, [self](const bool& v) {
        if (self) self->mostrarCarregando(v);
    });
}

CadastroAutomaticoProdutoDialog::~CadastroAutomaticoProdutoDialog() = default;

QCoro::Task<bool> CadastroAutomaticoProdutoDialog::show(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                                        QString inicial)
{
    auto* d = new CadastroAutomaticoProdutoDialog(context, std::move(controller), inicial);
    const QVariant r = co_await d->showAndWait();
    // A dialog closed without a result gives an invalid variant, which is reported as false, so
    // callers can't tell a cancel from data that were looked up but not used.
    co_return r.isValid() && r.toBool();
}

QString CadastroAutomaticoProdutoDialog::estado() const
{
    return corpo_->currentIndex() == 1 ? QStringLiteral("loading") : QStringLiteral("form");
}

void CadastroAutomaticoProdutoDialog::mostrarCarregando(bool carregando)
{
    corpo_->setCurrentIndex(carregando ? 1 : 0);
    // Only the loading text while the lookup runs.
    if (auto* titulo = findChild<QLabel*>(QStringLiteral("dialogTitle"))) titulo->setVisible(!carregando);
    // Title and buttons are found by object name, so renaming them in the base dialog would leave
    // them visible during the lookup without any error.
    if (auto* barra = findChild<QWidget*>(QStringLiteral("dialogButtonBar"))) barra->setVisible(!carregando);
    // Switching pages hid the field and took its focus away; giving it back lets the user type
    // another code at once.
    if (!carregando && campo_) campo_->edit()->setFocus();
}

QCoro::Task<void> CadastroAutomaticoProdutoDialog::buscar()
{
    // The button, the field's Enter and the dialog's key handler all lead here. buscando_ covers
    // the lookup, the summary and the error message, and closing() covers the time after
    // closeWith().
    if (buscando_ || closing()) co_return;
    if (!form_->validate()) {
        // From the first refused code on, the field is checked at every change, so the message
        // goes away as soon as the code is valid.
        form_->setAutovalidate(true);
        co_return;
    }
    form_->save();
    buscando_ = true;
    // The dialog may be destroyed during an await. self detects that, and the local copy of the
    // controller keeps it alive without going through a member.
    QPointer<CadastroAutomaticoProdutoDialog> self(this);
    auto c = c_;
    const QString codigo = campo_->text().trimmed();
    bool usar = false;
    // C++ does not allow co_await inside a catch block, so the exception is kept here and shown
    // after it.
    std::exception_ptr erro;
    try {
        std::shared_ptr<ProdutoStore> encontrado = co_await c->escanearCodigoBarras(codigo);
        // Checked before the dialog is used as the parent of the summary.
        if (!self) co_return;
        const std::optional<bool> r = co_await CadastroAutomaticoResumoProduto::show(this, c, c->produto.peek(), encontrado);
        // Leaving the summary by the back arrow gives no value and counts as a refusal.
        usar = r.value_or(false);
        if (usar) {
            // These steps go through the local c and touch no member, so an accepted product is
            // stored even if the dialog has been destroyed meanwhile. The product is swapped
            // before the defaults are loaded, and the form is marked as changed after both.
            c->produto = encontrado;
            co_await c->carregarConfiguracaoPadrao();
            c->formChanged = true;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        // Still busy while the error shows: a second Enter opens no second one.
        co_await ErrorDialog::show(this, erro);
        if (!self) co_return;
        buscando_ = false;
        // After an error the dialog stays open with the typed code, ready for another try.
        campo_->edit()->setFocus();
        co_return;
    }
    buscando_ = false;
    // The dialog closes on a refusal as well: true means the product was replaced, false that it
    // was left as it was.
    closeWith(usar);
}

// ---- summary ----

std::vector<CadastroAutomaticoResumoProduto::Linha> CadastroAutomaticoResumoProduto::linhas(const ProdutoStore& p,
                                                                                          const std::optional<QString>& verificado)
{
    std::vector<Linha> l;
    // The flags after the text follow the field order of Linha: alerta, negrito, italico. A lone
    // true marks an alert row, while false, false, true gives italics.
    l.push_back({QStringLiteral("Atenção"), QStringLiteral("* Confirme os dados com seu responsável fiscal"), true});
    l.push_back({QStringLiteral("Descrição"), p.descricao.peek()});
    auto opcional = [&l](const QString& titulo, const std::optional<QString>& v) {
        const QString t = ouSemInformacao(v);
        if (t.isEmpty()) l.push_back({titulo, QStringLiteral("- Sem informação"), false, false, true});
        else l.push_back({titulo, t});
    };
    // A product with no unit and a unit with no description end up as the same "- Sem informação"
    // row; group and subgroup work alike.
    opcional(QStringLiteral("Unidade"), p.prodUnidade.peek() ? p.prodUnidade.peek()->descricao.peek() : std::nullopt);
    opcional(QStringLiteral("Grupo"), p.prodGrupo.peek() ? p.prodGrupo.peek()->descricao.peek() : std::nullopt);
    opcional(QStringLiteral("Subgrupo"), p.prodSubgrupo.peek() ? p.prodSubgrupo.peek()->descricao.peek() : std::nullopt);
    opcional(QStringLiteral("Código NCM"), p.ncm.peek());
    opcional(QStringLiteral("EX TIPI"), p.exTipi.peek());
    opcional(QStringLiteral("Código CEST"), p.cest.peek());
    if (const SituacaoTributariaIcmsDto* icms = p.sitTribIcms.peek()) {
        l.push_back({QStringLiteral("CSOSN ICMS"), icms->display()});
        // Code 500 adds two rows with the effective base reduction and rate, formatted with 2
        // decimals; other codes add just the row above.
        if (icms->codigo == QLatin1String("500")) {
            l.push_back({QStringLiteral("Redução da base de cálculo efetiva"),
                         QStringLiteral("% ") + DoubleExtension::numberFormat(p.pRedBcEfetIcms.peek(), 2).trimmed()});
            l.push_back({QStringLiteral("Alíquota do ICMS efetiva"),
                         QStringLiteral("% ") + DoubleExtension::numberFormat(p.pAliqEfetIcms.peek(), 2).trimmed()});
        }
    } else {
        // Missing tax data get a highlighted row instead of the italic placeholder, so they stand
        // out.
        l.push_back({QStringLiteral("CSOSN ICMS"), QStringLiteral("Não foram encontradas informações de ICMS no nosso banco de dados."), true});
    }
    if (const SituacaoTributariaPisCofinsDto* pis = p.sitTribPisCofins.peek())
        l.push_back({QStringLiteral("CST PIS/COFINS"), pis->display()});
    else
        l.push_back({QStringLiteral("CST PIS/COFINS"), QStringLiteral("Não foram encontradas informações de PIS/COFINS no nosso banco de dados."), true});
    // The check time is shown as received, without parsing; with none the row reads "Não
    // conferido". It is bold in both cases.
    l.push_back({QStringLiteral("Situação"), verificado ? QStringLiteral("Conferido em ") + *verificado : QStringLiteral("Não conferido"), false, true});
    return l;
}

CadastroAutomaticoResumoProduto::CadastroAutomaticoResumoProduto(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                                                 std::shared_ptr<ProdutoStore> atual, std::shared_ptr<ProdutoStore> encontrado)
    : ModalRoute(context), c_(std::move(controller))
{
    setObjectName(QStringLiteral("CadastroAutomaticoResumoProduto"));
    setBarrierDismissible(false);
    // The drawer placement with the window's width is the whole window.
    setPlacement(Placement::end);
    // 1 << 20 is 1,048,576 pixels, more than any real window is wide.
    setPanelWidth(1 << 20);
    panel()->setObjectName(QStringLiteral("resumoProdutoPainel"));
    panel()->setStyleSheet(QStringLiteral("QFrame#resumoProdutoPainel { background: #F0F1F5; }"));
    // Decides which of the two bodies is built below. With no current product to compare, the
    // found one counts as different and its rows are shown.
    iguais_ = atual && encontrado && atual->compare(*encontrado);
    // Each lookup starts without a stale check time.
    auto c = c_;
    // Runs on closing whatever the result. The rows read the check time during construction, so
    // clearing it here comes after its use. The lambda holds its own share of the controller.
    connect(this, &ModalRoute::closedWith, this, [c] { c->dataUltimaVerificacao = std::nullopt; });

    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* voltar = AppBarWidget::action(static_cast<int>(AppIcons::Kind::back), QStringLiteral("Voltar"), QStringLiteral("Voltar"));
    AppBarWidget::Options o;
    o.automaticallyImplyLeading = false;
    auto* barra = new AppBarWidget(QStringLiteral("Dados encontrados"), o);
    auto* linhaBarra = new QHBoxLayout;
    linhaBarra->setContentsMargins(4, 0, 0, 0);
    linhaBarra->addWidget(voltar);
    linhaBarra->addWidget(barra, 1);
    col->addLayout(linhaBarra);
    connect(voltar, &QToolButton::clicked, this, [this] { dismiss(); });

    auto fotoController = std::make_shared<FotoProdutoController>();
    const auto fotos = encontrado ? encontrado->fotosVisiveis() : std::vector<std::shared_ptr<ProdFotoStore>>{};
    // The first visible photo is used; with none, the photo widget gets an empty optional.
    fotoController->setFoto(fotos.empty() ? std::nullopt : std::optional<QByteArray>(fotos.front()->foto.peek()));
    auto* foto = new FotoProdutoWidget(fotoController, 150, 150);
    foto->setObjectName(QStringLiteral("fotoEncontrada"));

    auto* corpo = new QWidget;
    auto* ccol = new QVBoxLayout(corpo);
    ccol->setContentsMargins(16, 16, 16, 16);
    ccol->setSpacing(8);
    ccol->addWidget(foto, 0, Qt::AlignHCenter);
    ButtonWidget::Options bo;
    if (iguais_) {
        auto* nota = new QLabel(QStringLiteral("O produto já está atualizado de acordo com o nosso banco de dados."));
        nota->setObjectName(QStringLiteral("produtoAtualizado"));
        nota->setWordWrap(true);
        nota->setAlignment(Qt::AlignCenter);
        ccol->addWidget(nota);
        ccol->addStretch();
        bo.key = QStringLiteral("Entendi");
        // There is nothing to copy, so this answers false and buscar() leaves the product and its
        // changed mark alone.
        botao_ = new ButtonWidget([this] { closeWith(false); }, QStringLiteral("Entendi"), bo);
        col->addWidget(corpo, 1);
    } else {
        for (const Linha& l : linhas(*encontrado, c_->dataUltimaVerificacao.peek())) {
            auto* caixa = new QFrame;
            caixa->setObjectName(QStringLiteral("linhaResumo"));
            caixa->setAttribute(Qt::WA_StyledBackground);
            // The rule names the object because QLabel derives from QFrame: a plain QFrame rule
            // would also paint and round the two labels inside the box.
            if (l.alerta) caixa->setStyleSheet(QStringLiteral("QFrame#linhaResumo { background: rgb(243, 227, 197); border-radius: 6px; }"));
            auto* lcol = new QVBoxLayout(caixa);
            lcol->setContentsMargins(10, 6, 10, 6);
            lcol->setSpacing(2);
            auto* titulo = new QLabel(l.titulo);
            titulo->setObjectName(QStringLiteral("tituloResumo"));
            QFont ft = titulo->font();
            // Qt returns -1 as the point size of a font set in pixels, and scaling that would give
            // an invalid size, hence the fixed 9. A 10 point font becomes 9, a 20 point one 18.
            ft.setPointSizeF(ft.pointSizeF() > 0 ? ft.pointSizeF() * 0.9 : 9);
            if (l.negrito) ft.setWeight(QFont::Bold);
            titulo->setFont(ft);
            auto* valor = new QLabel(l.valor);
            valor->setObjectName(QStringLiteral("valorResumo"));
            valor->setWordWrap(true);
            valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont fv = valor->font();
            fv.setWeight(l.negrito ? QFont::Bold : QFont::Light);
            fv.setItalic(l.italico);
            valor->setFont(fv);
            lcol->addWidget(titulo);
            lcol->addWidget(valor);
            ccol->addWidget(caixa);
        }
        ccol->addStretch();
        auto* rolagem = new QScrollArea;
        // Lets the content follow the viewport's width, which the word-wrapped values need in
        // order to break instead of running off sideways.
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidget(corpo);
        col->addWidget(rolagem, 1);
        bo.key = QStringLiteral("Utilizar dados");
        botao_ = new ButtonWidget([this] { closeWith(true); }, QStringLiteral("Utilizar dados"), bo);
    }
    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(16, 8, 16, 16);
    rodape->addWidget(botao_);
    col->addLayout(rodape);
    botao_->setFocus();
}

CadastroAutomaticoResumoProduto::~CadastroAutomaticoResumoProduto() = default;

QCoro::Task<std::optional<bool>> CadastroAutomaticoResumoProduto::show(QWidget* context, std::shared_ptr<ProdutoCadastroController> controller,
                                                                       std::shared_ptr<ProdutoStore> atual,
                                                                       std::shared_ptr<ProdutoStore> encontrado)
{
    auto* r = new CadastroAutomaticoResumoProduto(context, std::move(controller), std::move(atual), std::move(encontrado));
    const QVariant v = co_await r->showAndWait();
    // Keeps a plain close (nullopt) apart from "Entendi" (false), a difference that buscar() then
    // folds into false.
    co_return v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

void CadastroAutomaticoResumoProduto::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    if (k == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // Enter presses whichever button was built: it accepts the data when there are differences and
    // just closes when there are none.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && botao_) {
        // botao_ is kept as a QWidget, but both branches of the constructor assign a ButtonWidget,
        // so the cast holds.
        static_cast<ButtonWidget*>(botao_)->click();
        return;
    }
    ModalRoute::keyPressEvent(event);
}
