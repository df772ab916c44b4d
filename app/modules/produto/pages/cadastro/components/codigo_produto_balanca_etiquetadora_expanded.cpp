/*
 * Lets the user switch on a label-scale code for the product and type it, with up to six digits.
 * Two flags drive the section: the controller's own flag shows or hides it whole, and the
 * product's flag opens the code field. Typing writes straight into the controller's current
 * product, while a reaction on the flags and the product brings outside changes back into the
 * widgets. The refresh blocks the field's signals so that it does not write back what it has just
 * read.
 */
#include "modules/produto/pages/cadastro/components/codigo_produto_balanca_etiquetadora_expanded.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/produto_secao_textos.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/validators/validator.h"

namespace {
const QString kIcone = QStringLiteral("icons/balanca-etiquetadora.svg");
}  // namespace

CodigoProdutoBalancaEtiquetadoraExpanded::CodigoProdutoBalancaEtiquetadoraExpanded(
    std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(textoPequenoSecaoProduto(
        QStringLiteral("Habilite para que o sistema gere o código que será usado na balança etiquetadora.")));
    habilitar_ = new QCheckBox(QStringLiteral("Habilitar"));
    habilitar_->setObjectName(QStringLiteral("Habilitar balança etiquetadora"));
    col->addWidget(habilitar_);
    campos_ = new QWidget;
    auto* cc = new QVBoxLayout(campos_);
    cc->setContentsMargins(0, 0, 0, 0);
    TextFormField::Options o;
    o.label = QStringLiteral("Código do produto");
    o.key = QStringLiteral("TextForm codigo balanca");
    o.maxLength = 6;
    // Required in look only: an empty code is given one when the product is stored.
    o.validator = utilvano::InputValidator({std::make_shared<utilvano::CustomValidator>(
        [this](const utilvano::OptionalText& t) {
            // The rule is dropped when either flag is off, so a leftover zero in a hidden field
            // can't hold up the form.
            if (!c_->codigoProdutoBalancaEtiquetadoraHabilitado.peek() ||
                !c_->produto.peek()->codigoProdutoBalancaEtiquetadoraHabilitado.peek())
                return false;
            const QString v = t.value_or(QString());
            // Refuses text made of zeros alone: "000" has 3 zeros in 3 characters and fails, "010"
            // has 2 in 3 and passes. Empty text passes too.
            return !v.isEmpty() && v.count(QLatin1Char('0')) == v.size();
        },
        QStringLiteral("O código do produto da balança etiquetadora não pode ser zero."))});
    codigo_ = new TextFormField(o);
    codigo_->setLabel(QStringLiteral("* Código do produto"));
    codigo_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), codigo_->edit()));
    // textChanged also fires when the text is set by code, which is why atualizar() blocks it.
    connect(codigo_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int v = t.toInt(&ok);
        // Empty text clears the code. Leading zeros are lost in the number, so "012" is passed on
        // as 12; six digits reach 999999 at most, well inside an int.
        c_->produto.peek()->setCodigoProdutoBalancaEtiquetadora(t.isEmpty() || !ok ? std::nullopt : std::optional<int>(v));
    });
    // The form is optional; without one the field still works but takes no part in a form's
    // validation.
    if (form) form->add(codigo_);
    cc->addWidget(codigo_);
    cc->addWidget(textoPequenoSecaoProduto(QStringLiteral("Caso o código do produto não seja informado, ele será gerado "
                                                          "automaticamente. O código deve conter no máximo 6 dígitos.")));
    col->addWidget(campos_);
    // clicked is emitted for user action and not for setChecked(), so the refresh in
    // atualizarEstados() can set the box without coming back here.
    connect(habilitar_, &QCheckBox::clicked, this, [this](bool v) {
        c_->setCodigoProdutoBalancaEtiquetadoraHabilitado(v);
        atualizar();
    });

    icone_ = new QLabel;
    auto* titulo = new QWidget;
    auto* cab = new QHBoxLayout(titulo);
    cab->setContentsMargins(0, 0, 0, 0);
    auto* rotulo = new QLabel(QStringLiteral("Balança etiquetadora"));
    rotulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    cab->addWidget(rotulo);
    cab->addStretch(1);
    tag_ = new MenuItemHabilitadoWidget(titulo);
    tag_->setObjectName(QStringLiteral("Balança etiquetadora habilitado"));
    cab->addWidget(tag_);
    ExpansionTileDefaultOptions opcoes;
    opcoes.leading = icone_;
    opcoes.title = titulo;
    opcoes.children = {conteudo};
    opcoes.key = QStringLiteral("Balança etiquetadora");
    QPointer<CodigoProdutoBalancaEtiquetadoraExpanded> self(this);
    ProdutoCadastroController* c = c_.get();
    opcoes.onExpansionChanged = [c, self](bool aberto) {
        // Stored before painting, because pintarIcone() reads the open state back from the
        // controller.
        c->balancaTileAberto = aberto;
        if (self) self->pintarIcone();
    };
    secao_ = new ExpansionTileDefault(std::move(opcoes));
    secao_->setObjectName(QStringLiteral("Balança etiquetadora"));
    fora->addWidget(secao_);
    pintarIcone();

    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Packs what matters into one number to compare: bit 0 is the controller's flag, bit 1
            // the product's, and the product's address sits above them. With the first flag on,
            // the low bits are 1, or 3 once the product's is on too. The address lets a swapped
            // product trigger a refresh even when its flags match the old one's. The code itself
            // is not read here, so typing does not cause a refresh.
            return (c->codigoProdutoBalancaEtiquetadoraHabilitado() ? 1 : 0) |
                   (c->produto()->codigoProdutoBalancaEtiquetadoraHabilitado() ? 2 : 0) | int(quintptr(c->produto().get()) << 2);
        },
        [self](const int&) {
            if (self) self->atualizar();
        });
    // Fills the widgets from the current product, without waiting for a first change.
    atualizar();
}

CodigoProdutoBalancaEtiquetadoraExpanded::~CodigoProdutoBalancaEtiquetadoraExpanded() = default;

void CodigoProdutoBalancaEtiquetadoraExpanded::pintarIcone()
{
    const bool aberto = c_->balancaTileAberto.peek();
    // Grey marks the closed tile; when it is open an invalid QColor is passed, meaning no tint is
    // chosen here.
    icone_->setPixmap(AppIcons::svg(kIcone, 24, aberto ? QColor() : QColor(0x75, 0x75, 0x75)).pixmap(24, 24));
}

void CodigoProdutoBalancaEtiquetadoraExpanded::atualizar()
{
    const auto& codigo = c_->produto.peek()->codigoProdutoBalancaEtiquetadora.peek();
    const QString texto = codigo ? QString::number(*codigo) : QString();
    // Equal text is left alone, which keeps the cursor where it is. A field showing "007" for a
    // stored 7 does differ and is rewritten as "7".
    if (codigo_->text() != texto) {
        // Without the blocker, loading a product's code would fire textChanged and send it
        // straight back to the product.
        QSignalBlocker b(codigo_->edit());
        codigo_->setText(texto);
    }
    atualizarEstados();
}

void CodigoProdutoBalancaEtiquetadoraExpanded::atualizarEstados()
{
    const bool config = c_->codigoProdutoBalancaEtiquetadoraHabilitado.peek();
    const bool produto = c_->produto.peek()->codigoProdutoBalancaEtiquetadoraHabilitado.peek();
    // Hides the whole section, tile included, when the controller's flag is off, whatever the
    // product says.
    setVisible(config);
    habilitar_->setChecked(produto);
    campos_->setVisible(produto);
    // The field is disabled as well as hidden while the product's flag is off, so it can't take
    // input.
    codigo_->setEnabled(produto);
    tag_->setVisible(config && produto);
}
