/*
 * Draws the form for voiding a range of invoice numbers and keeps it in step with the controller's
 * store. Edits write straight into the store, while preencher copies the model, series and numbers
 * back from it after loading and after a search. The search button waits on the controller, which
 * gets from this page the callbacks that open the unused-numbers route and close the page. The
 * justification has a field class of its own that limits, counts and checks the text.
 */
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_cadastro_page.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_cadastro_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/drop_down_button_widget.h"

// The justification: several lines, a required label, a character count while it is being typed.
class JustificativaFormField : public FormField {
public:
    JustificativaFormField(const QString& inicial, std::function<void(const QString&)> onSaved, QWidget* parent = nullptr)
        : FormField(parent), onSaved_(std::move(onSaved))
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        auto* label = new QLabel(QStringLiteral("* Justificativa"), this);
        edit_ = new QPlainTextEdit(this);
        edit_->setObjectName(QStringLiteral("Justificativa"));
        edit_->setTabChangesFocus(true);
        // The initial text goes in before textChanged is connected below, so filling the field
        // does not emit changed().
        edit_->setPlainText(inicial);
        const int linha = edit_->fontMetrics().lineSpacing();
        // Five lines of the current font plus 16 px: a line spacing of 18 gives a height of 106.
        edit_->setFixedHeight(linha * 5 + 16);
        label->setBuddy(edit_);
        contador_ = new QLabel(this);
        contador_->setAlignment(Qt::AlignRight);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("erro"));
        error_->setStyleSheet(QStringLiteral("color: #b00020;"));
        error_->hide();
        l->addWidget(label);
        l->addWidget(edit_);
        auto* rodape = new QHBoxLayout;
        rodape->addWidget(error_, 1);
        rodape->addWidget(contador_);
        l->addLayout(rodape);
        edit_->installEventFilter(this);
        connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
            QString t = edit_->toPlainText();
            // Cutting the text emits textChanged again, so this handler runs nested with exactly
            // kMaximo characters and skips the branch, which ends the recursion. setPlainText also
            // puts the cursor at the start, hence the move to the end. Pasting 1200 characters
            // into an empty field keeps the first 1000.
            if (t.size() > kMaximo) {
                t.truncate(kMaximo);
                edit_->setPlainText(t);
                edit_->moveCursor(QTextCursor::End);
            }
            contar();
            emit changed();
        });
    }

    static constexpr int kMaximo = 1000;
    QPlainTextEdit* edit() const { return edit_; }
    QString contadorText() const { return contador_->text(); }
    QString text() const { return edit_->toPlainText(); }

    // Text and visibility of the message are set together on each call, so a corrected
    // justification loses its old error at the next validation.
    bool validate() override
    {
        const std::optional<QString> e = errorText();
        error_->setText(e.value_or(QString()));
        error_->setVisible(e.has_value());
        return !e;
    }
    // A blank text is handed over as a null QString; other text goes as typed, outer spaces
    // included.
    void save() override
    {
        if (onSaved_) onSaved_(text().trimmed().isEmpty() ? QString() : text());
    }
    // Blank is tested first, so twenty spaces give the required-field message and not the length
    // one. A sentence of 14 characters is refused, one of 15 passes.
    std::optional<QString> errorText() const override
    {
        if (text().trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        if (text().size() < 15) return QStringLiteral("Deve conter no mínimo 15 caracteres.");
        return std::nullopt;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt switches the focus widget before it sends these events, so hasFocus() in contar
        // already gives the new state. The event then goes on to the edit as usual.
        if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) contar();
        return FormField::eventFilter(watched, event);
    }

private:
    void contar() { contador_->setText(edit_->hasFocus() ? QStringLiteral("Nº de caracteres: %1").arg(text().size()) : QString()); }

    std::function<void(const QString&)> onSaved_;
    QPlainTextEdit* edit_;
    QLabel* contador_;
    QLabel* error_;
};

namespace {

// A number field that reaches `definir` by two routes: on each edit by the user and again when the
// form is saved. setText does not emit textEdited, so filling the field from the store does not
// write back through that route. An emptied field sets 0.
TextFormField* campoNumerico(const QString& label, const QString& chave, std::function<void(int)> definir)
{
    TextFormField::Options o;
    o.label = label;
    o.key = chave;
    o.validator = utilvano::InputValidator({}, true);
    // Nine digits end at 999999999, which fits an int, so toInt cannot overflow.
    o.maxLength = 9;
    o.onSaved = [definir](const QString& t) { definir(t.trimmed().toInt()); };
    auto* f = new TextFormField(o);
    f->edit()->setObjectName(chave);
    // Digits only, so no sign gets in, and the empty text matches too, so the field can be cleared
    // while typing. The edit is the validator's parent and deletes it.
    f->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f->edit()));
    QObject::connect(f->edit(), &QLineEdit::textEdited, f, [definir](const QString& t) { definir(t.trimmed().isEmpty() ? 0 : t.toInt()); });
    return f;
}

ScaffoldForm::Options cadastroOptions(QToolButton* buscar, std::function<void()> preencher)
{
    ScaffoldForm::Options o;
    o.actions = {buscar};
    o.onLoaded = std::move(preencher);
    return o;
}

QToolButton* botaoBuscar()
{
    QToolButton* b = AppBarWidget::action(static_cast<int>(AppIcons::Kind::search), QStringLiteral("Buscar numerações não utilizadas"),
                                          QStringLiteral("buscarNumeracoes"));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

}  // namespace

// The button is created before the base class because both the base's options and buscar_ need the
// same pointer; delegating gives it a name in time.
NotaFiscalInutilizacaoCadastroPage::NotaFiscalInutilizacaoCadastroPage(std::shared_ptr<NotaFiscalInutilizacaoCadastroController> controller,
                                                                       QWidget* parent)
    : NotaFiscalInutilizacaoCadastroPage(std::move(controller), botaoBuscar(), parent)
{
}

// The base is initialised before controller_, so `controller` is passed to it unmoved and moved
// only afterwards. The preencher callback captures a page still under construction and must not
// run until the fields exist.
NotaFiscalInutilizacaoCadastroPage::NotaFiscalInutilizacaoCadastroPage(std::shared_ptr<NotaFiscalInutilizacaoCadastroController> controller,
                                                                       QToolButton* botao, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Inutilização de nota fiscal"), controller, cadastroOptions(botao, [this] { preencher(); }), parent),
      controller_(std::move(controller)), buscar_(botao)
{
    setObjectName(QStringLiteral("notaFiscalInutilizacaoCadastroPage"));
    NotaFiscalInutilizacaoCadastroController* c = controller_.get();

    DropDownButtonWidget::Options m;
    m.label = QStringLiteral("Modelo");
    m.key = QStringLiteral("modelo");
    m.items = {{55, QStringLiteral("NF-e")}, {65, QStringLiteral("NFC-e")}};
    m.expanded = true;
    // The combo's values are the model codes listed above, so 65 comes back here and getByValue
    // turns it into the enum.
    m.onChanged = [c](const QVariant& v) {
        c->notaInutilizada().setModelo(Modelo::getByValue(v.toLongLong()));
        c->formChanged = true;
    };
    modelo_ = new DropDownButtonWidget(m);
    serie_ = campoNumerico(QStringLiteral("Série"), QStringLiteral("Série"), [c](int v) { c->notaInutilizada().setSerie(v); });
    inicial_ = campoNumerico(QStringLiteral("Nº inicial"), QStringLiteral("Nº inicial"), [c](int v) { c->notaInutilizada().setNumeracaoInicial(v); });
    final_ = campoNumerico(QStringLiteral("Nº final"), QStringLiteral("Nº final"), [c](int v) { c->notaInutilizada().setNumeracaoFinal(v); });
    // The justification is filled once, here: preencher leaves it out, so a search does not
    // replace what was typed.
    justificativa_ = new JustificativaFormField(c->notaInutilizada().justificativa.peek(),
                                                [c](const QString& t) { c->notaInutilizada().setJustificativa(t); });
    // Keeps the store current between saves. The field's own handler was connected first and Qt
    // calls slots in that order, so the text read here is already cut to kMaximo.
    connect(justificativa_->edit(), &QPlainTextEdit::textChanged, this,
            [this, c] { c->notaInutilizada().setJustificativa(justificativa_->text()); });

    auto* campos = new QWidget;
    grade_ = new QGridLayout(campos);
    grade_->setContentsMargins(0, 0, 0, 0);
    grade_->setHorizontalSpacing(15);
    // These four are placed in the grid by hand and so are registered with the form separately;
    // the justification goes in through addField.
    for (FormField* f : QList<FormField*>{modelo_, serie_, inicial_, final_}) form().add(f);
    addWidget(campos);
    addField(justificativa_);
    dispor();

    c->navegacao.fechar = [this] {
        if (Router* r = Router::of(this)) r->pop();
    };
    // After the suspension the coroutine uses only its own locals, not the captured page. Without
    // a router the result is an invalid QVariant.
    c->navegacao.abrirNumeracoes = [this]() -> QCoro::Task<QVariant> {
        Router* r = Router::of(this);
        if (!r) co_return QVariant();
        QCoro::Task<QVariant> aberta = r->push(QStringLiteral("./nota_fiscal_inutilizacao_numeracao_nao_utilizada"));
        co_return co_await std::move(aberta);
    };
    connect(buscar_, &QToolButton::clicked, this, [this] { buscar(); });
    setTabOrder(modelo_->combo(), serie_->edit());
    setTabOrder(serie_->edit(), inicial_->edit());
    setTabOrder(inicial_->edit(), final_->edit());
    setTabOrder(final_->edit(), justificativa_->edit());
    // Comes last because the onLoaded callback writes into the fields created above.
    start();
}

QString NotaFiscalInutilizacaoCadastroPage::contadorJustificativa() const { return justificativa_->contadorText(); }

// A store without a model gives an invalid QVariant, which stands for no selection. The numbers
// are plain ints, so an unset 0 is shown as "0".
void NotaFiscalInutilizacaoCadastroPage::preencher()
{
    const NotaFiscalInutilizacaoStore& s = controller_->notaInutilizada();
    modelo_->setValue(s.modelo.peek() ? QVariant(Modelo::valor(*s.modelo.peek())) : QVariant());
    serie_->setText(QString::number(s.serie.peek()));
    inicial_->setText(QString::number(s.numeracaoInicial.peek()));
    final_->setText(QString::number(s.numeracaoFinal.peek()));
}

void NotaFiscalInutilizacaoCadastroPage::buscar()
{
    // The page travels as a parameter, which is copied into the coroutine's frame; a capture would
    // die with this temporary lambda at the first suspension. The QPointer turns null if the page
    // is closed during the wait, so it is tested again before each later use.
    detach([](QPointer<NotaFiscalInutilizacaoCadastroPage> self) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            QCoro::Task<bool> busca = self->controller_->numeracaoNaoUtilizada();
            const bool mudou = co_await std::move(busca);
            if (self && mudou) {
                self->controller_->formChanged = true;
                self->preencher();
            }
        } catch (...) {
            // co_await is not allowed inside a catch block, so the exception is kept and shown
            // after it.
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    }(this));
}

void NotaFiscalInutilizacaoCadastroPage::resizeEvent(QResizeEvent* event)
{
    ScaffoldForm::resizeEvent(event);
    dispor();
}

void NotaFiscalInutilizacaoCadastroPage::dispor()
{
    const bool duas = width() < 450;
    // dispostos_ marks the first run: duasLinhas_ starts false, so without it a page that begins
    // wide would look already arranged and its fields would never be placed.
    if (dispostos_ && duas == duasLinhas_) return;
    dispostos_ = true;
    duasLinhas_ = duas;
    const QList<QWidget*> ws{modelo_, serie_, inicial_, final_};
    for (QWidget* w : ws) grade_->removeWidget(w);
    // Columns 2 and 3 must lose their stretch when going from four columns to two, or they would
    // go on taking width while empty.
    for (int col = 0; col < 4; ++col) grade_->setColumnStretch(col, 0);
    for (int i = 0; i < ws.size(); ++i) {
        // In two rows the index splits into row and column: the last field, i = 3, lands in row 1,
        // column 1. A width of 449 gives this form, 450 the single row.
        if (duas) grade_->addWidget(ws[i], i / 2, i % 2);
        else grade_->addWidget(ws[i], 0, i);
    }
    for (int col = 0; col < (duas ? 2 : 4); ++col) grade_->setColumnStretch(col, 1);
}
